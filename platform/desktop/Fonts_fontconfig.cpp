// The font configuration through fontconfig: its files and caches are read once per process.
#include "Desktop.h"

#include <fontconfig/fontconfig.h>

namespace desktop {

void LoadFontConfiguration() { FcInit(); }

} // namespace desktop
