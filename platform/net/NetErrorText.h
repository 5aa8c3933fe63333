#pragma once
// Russian texts of the client's failures: libcurl's own messages are English and may name
// more than the user needs, so a failure is told by its result code, which stays in the text
// for support.
#include <QFileDevice>
#include <QString>

namespace net {

// "имя сервера не найдено (код ошибки сети 6)" for libcurl's result code 6, and so on.
QString CurlFailureText(int curlCode);
// Why a file could not be written or created, in Russian.
QString FileFailureText(QFileDevice::FileError error);

} // namespace net
