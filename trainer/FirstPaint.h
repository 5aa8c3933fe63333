#pragma once
// What the main window's first paint needs, read ahead: the font configuration and the start
// page's pictures are read on worker threads while the main thread sets up the application and
// the window.

#include <QPixmap>

namespace firstpaint {

// Starts reading the font configuration; may be called before the application object exists.
void StartFonts();
// Starts decoding the start page's pictures (which also loads the image format plugins, as the
// first picture read from a file would on the main thread); call with the application object
// in place.
void StartPictures();
// The picture ":/pictures/NAME.png": decoded ahead when StartPictures was called, else now.
QPixmap Picture(const char *name);
// Waits for everything started (each piece once; later calls return at once).
void Finish();

} // namespace firstpaint
