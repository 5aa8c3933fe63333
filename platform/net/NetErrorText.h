#pragma once
// Russian texts of the client's failures. libcurl's failures are told by the network module
// (NetBackend.h: Result::reason, by result code, since its own messages are English and may
// name more than the user needs); this is the file side.
#include <QFileDevice>
#include <QString>

namespace net {

// Why a file could not be written or created, in Russian.
QString FileFailureText(QFileDevice::FileError error);

} // namespace net
