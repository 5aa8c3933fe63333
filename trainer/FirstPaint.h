#pragma once
// Work that the main window's first paint needs and that can run on a second processor core while
// the main thread sets up the application and the window: the font configuration, and decoding
// the pictures shown at first paint. Windows built without it (the tests build them directly)
// load the same pictures on the spot.
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace firstpaint {

// Starts reading the font configuration; may be called before the application object exists.
void StartFonts();
// Starts decoding the pictures at `paths` (resources); call with the application object in place.
void StartPictures(const QStringList &paths);
// Waits for everything started (each piece is waited for once; later calls return at once).
void Finish();
// The picture at `path`: the one decoded ahead when it was started, otherwise loaded now.
QPixmap Pixmap(const QString &path);

} // namespace firstpaint
