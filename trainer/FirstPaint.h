#pragma once
// What the main window's first paint needs, made ready ahead on worker threads while the main
// thread sets up the application and the window: the font configuration, the session bus
// connection and the start page's pictures.

#include <QPixmap>

namespace firstpaint {

// Starts reading the font configuration; may be called before the application object exists.
void StartFonts();
// With the application object in place and before the first widget: starts connecting to the
// session bus (which the first widget asks for and would otherwise wait for) and decoding the
// start page's pictures and the windows' icon (which also loads the image format plugins, as
// the first picture read on the main thread would).
void StartWithApplication();
// The picture ":/pictures/NAME.png": decoded ahead when StartWithApplication was called, else now.
QPixmap Picture(const char *name);
// Waits for everything started (each piece once; later calls return at once).
void Finish();

} // namespace firstpaint
