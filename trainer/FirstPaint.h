#pragma once
// What the main window's first paint needs, made cheap: the pictures of the first paint are built
// into the program already decoded (BakedPicture.h); the font configuration, the image format
// plugins and the gray look of the large pictures are made on a second processor core while the
// main thread sets up the application and the window.
#include <QImage>
#include <QPixmap>
#include <QString>

class QLabel;

namespace firstpaint {

// Starts reading the font configuration; may be called before the application object exists.
void StartFonts();
// Starts loading the image format plugins, which the first picture a style loads from a file
// would otherwise load on the main thread; call with the application object in place.
void StartImageFormats();
// Makes the disabled look of `label`'s picture (the window's first paint shows it disabled) on a
// second core, and has the label draw that one while its picture and palette stay as they are.
void StartDisabledLook(QLabel *label);
// Waits for everything started (each piece once; later calls return at once).
void Finish();
// The picture of resource `path` (":/pictures/NAME.png") from its baked copy when the program
// holds one, otherwise decoded from `path`.
QPixmap Pixmap(const QString &path);
// The baked copy of `path` (null when there is none), sharing the program's bytes.
QImage Baked(const QString &path);

} // namespace firstpaint
