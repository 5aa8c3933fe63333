#include "NetErrorText.h"

#include <curl/curl.h>

namespace net {

QString CurlFailureText(int curlCode)
{
    QString reason;
    switch (CURLcode(curlCode)) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        reason = QStringLiteral("неверный адрес сервера");
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        reason = QStringLiteral("имя прокси-сервера не найдено");
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        reason = QStringLiteral("имя сервера не найдено, проверьте подключение к Интернету");
        break;
    case CURLE_COULDNT_CONNECT:
        reason = QStringLiteral("сервер не принимает соединения");
        break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        reason = QStringLiteral("сервер прислал ответ, который программа не понимает");
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        reason = QStringLiteral("соединение прервано");
        break;
    case CURLE_WRITE_ERROR:
        reason = QStringLiteral("полученные данные не удалось сохранить");
        break;
    case CURLE_OUT_OF_MEMORY:
        reason = QStringLiteral("не хватает памяти");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        reason = QStringLiteral("время ожидания истекло");
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        reason = QStringLiteral("загрузка остановлена");
        break;
    case CURLE_FILESIZE_EXCEEDED:
        reason = QStringLiteral("ответ сервера слишком велик");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        reason = QStringLiteral("сертификат сервера не подтверждён доверенным центром или выдан "
                                "другому имени");
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        reason = QStringLiteral("защищённое соединение не установлено");
        break;
    case CURLE_SSL_CACERT_BADFILE:
        reason = QStringLiteral("файл доверенных сертификатов не прочитан");
        break;
    default:
        reason = QStringLiteral("сетевая ошибка");
        break;
    }
    return QStringLiteral("%1 (код ошибки сети %2)").arg(reason).arg(curlCode);
}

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
