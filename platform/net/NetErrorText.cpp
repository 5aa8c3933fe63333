/*
 * Turns Qt's code for a failed file operation into a short Russian phrase to show the user; codes
 * without a phrase of their own are shown by number.
 */
#include "NetErrorText.h"

namespace net {

QString FileFailureText(QFileDevice::FileError error)
{
    switch (error) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("нет прав на запись");
    case QFileDevice::OpenError:
        return QStringLiteral("файл не открывается для записи");
    case QFileDevice::ResourceError:
        return QStringLiteral("не хватает места на диске или других ресурсов системы");
    case QFileDevice::WriteError:
        return QStringLiteral("ошибка записи на диск");
    default:
        return QStringLiteral("ошибка файловой системы (код %1)").arg(int(error));
    }
}

} // namespace net
