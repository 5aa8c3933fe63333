#pragma once
// What the main window's first paint needs, read ahead: the font configuration and the image
// format plugins are loaded on a worker thread while the main thread sets up the application and
// the window.

namespace firstpaint {

// Starts reading the font configuration; may be called before the application object exists.
void StartFonts();
// Starts loading the image format plugins, which the first picture a style loads from a file
// would otherwise load on the main thread; call with the application object in place.
void StartImageFormats();
// Waits for everything started (each piece once; later calls return at once).
void Finish();

} // namespace firstpaint
