// The desktop's session bus through Qt D-Bus (which Qt's own accessibility bridge uses).
#include "Desktop.h"

#include <QDBusConnection>

namespace desktop {

void ConnectSessionBus() { (void)QDBusConnection::sessionBus(); }

} // namespace desktop
