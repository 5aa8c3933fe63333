// HttpClient: each request is checked and prepared here (proxy address, header fields, trusted
// roots, body limits, the target file) and run by the network module (NetBackend.h); its result
// becomes NetError with a Russian message.
#include "HttpClient.h"

#include "NetBackend.h"
#include "NetErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>

namespace net {
namespace {

// Where the body goes, how large it may be, and how progress is reported.
struct Sink {
    QByteArray *memory = nullptr;
    QSaveFile *file = nullptr;
    bool fileFailed = false;
    qint64 maxBytes = 0;    // the largest body taken
    qint64 received = 0;
    bool tooLarge = false;  // the body passed maxBytes (announced or received)
    const Progress *progress = nullptr;
    std::exception_ptr error; // thrown by the caller's progress callback or by a full memory
};

// Takes a piece of the body; false ends the transfer.
bool WriteBody(Sink &sink, const char *data, std::size_t bytes)
{
    sink.received += qint64(bytes);
    if (sink.received > sink.maxBytes) {
        sink.tooLarge = true;
        return false;
    }
    if (sink.memory) {
        try {
            sink.memory->append(data, qsizetype(bytes));
        } catch (...) {
            sink.error = std::current_exception();
            return false;
        }
        return true;
    }
    if (sink.file->write(data, qint64(bytes)) != qint64(bytes)) {
        sink.fileFailed = true;
        return false;
    }
    return true;
}

bool OnProgress(Sink &sink, qint64 received, qint64 total)
{
    // An announced length above the cap ends the request before the body comes.
    if (total > sink.maxBytes) {
        sink.tooLarge = true;
        return false;
    }
    if (sink.progress && *sink.progress) {
        try {
            return (*sink.progress)(received, total);
        } catch (...) {
            sink.error = std::current_exception();
            return false;
        }
    }
    return true;
}

QByteArray ReadPemFile(const QString &path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString HostOf(const QString &url)
{
    const QUrl u(url);
    return u.port() > 0 ? u.host() + QLatin1Char(':') + QString::number(u.port()) : u.host();
}

// A header field that cannot break its line: the name a token, the value without control
// characters (a CR or LF would end the line and start a field of its own); tab is allowed.
bool HeaderFieldIsSafe(const Header &field)
{
    if (field.first.isEmpty())
        return false;
    for (const char c : field.first) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum && (c == '\0' || !std::strchr("!#$%&'*+-.^_`|~", c)))
            return false;
    }
    for (const char c : field.second)
        if ((uchar(c) < 0x20 && c != '\t') || uchar(c) == 0x7F)
            return false;
    return true;
}

// The proxy as curl takes it: "http://host:port". Only a host name or address is accepted,
// so that the setting cannot bring in another scheme, a login or a path.
QByteArray ProxyUrl(const ProxySettings &proxy)
{
    const QString host = proxy.host.trimmed();
    for (const QChar c : host) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')
              || c == QLatin1Char(':') || c == QLatin1Char('_') || c == QLatin1Char('[')
              || c == QLatin1Char(']')))
            throw NetError(NetError::Kind::ProxyConnection,
                           QStringLiteral("Неверный адрес прокси-сервера: \"%1\".").arg(host));
    }
    if (proxy.port < 1 || proxy.port > 65535)
        throw NetError(NetError::Kind::ProxyConnection,
                       QStringLiteral("Неверный порт прокси-сервера: %1.").arg(proxy.port));
    QString h = host;
    if (h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('[')))
        h = QLatin1Char('[') + h + QLatin1Char(']'); // an IPv6 address
    return (QStringLiteral("http://") + h + QLatin1Char(':') + QString::number(proxy.port)).toUtf8();
}

// Every failure in Russian: libcurl's own (English) text is not shown; its result code stays
// in the message for support.
[[noreturn]] void ThrowFailure(const backend::Result &result, const QString &url, const ProxySettings &proxy,
                               const Sink &sink)
{
    const QString host = HostOf(url);
    if (sink.tooLarge)
        throw NetError(NetError::Kind::TooLarge,
                       QStringLiteral("Ответ сервера %1 на запрос %2 больше допустимых %3 МБ; он не принят.")
                           .arg(host, QUrl(url).path())
                           .arg(QString::number(double(sink.maxBytes) / (1024.0 * 1024.0), 'f', 1)));
    using K = NetError::Kind;
    using O = backend::Outcome;
    if (result.outcome == O::SetupFailed)
        throw NetError(K::Other, QStringLiteral("Не удалось подготовить запрос к серверу."));
    const QString &detail = result.reason;
    const bool viaProxy = !proxy.host.isEmpty();
    const long connectCode = result.connectCode;
    const QString proxyName = proxy.host + QLatin1Char(':') + QString::number(proxy.port);
    // 407 asks for a login; some proxies answer a wrong login with 401.
    if (viaProxy && (connectCode == 407 || connectCode == 401))
        throw NetError(K::ProxyLogin,
                       QStringLiteral("Прокси-сервер %1 отклонил логин и пароль (ответ %2).")
                           .arg(proxyName)
                           .arg(connectCode),
                       int(connectCode));
    if (viaProxy && connectCode != 0 && (connectCode < 200 || connectCode > 299))
        throw NetError(K::ProxyConnection,
                       QStringLiteral("Прокси-сервер %1 не открыл соединение с %2 (ответ %3).")
                           .arg(proxyName, host)
                           .arg(connectCode),
                       int(connectCode));
    switch (result.outcome) {
    case O::TimedOut:
        throw NetError(K::Timeout, QStringLiteral("Сервер %1 не ответил вовремя: %2.").arg(host, detail));
    case O::Aborted:
        throw NetError(K::Cancelled, QStringLiteral("Загрузка с сервера %1 прервана.").arg(host));
    case O::WriteFailed:
        if (sink.fileFailed)
            throw NetError(K::File, QStringLiteral("Не удалось записать файл \"%1\": %2.")
                                        .arg(sink.file->fileName(), FileFailureText(sink.file->error())));
        break;
    case O::Tls:
        throw NetError(K::Certificate,
                       QStringLiteral("Не удалось установить защищённое соединение с сервером %1: %2.").arg(host, detail));
    case O::ProxyNotFound:
        throw NetError(K::ProxyConnection,
                       QStringLiteral("Прокси-сервер %1 не найден: %2.").arg(proxyName, detail));
    case O::ConnectFailed:
        if (viaProxy && connectCode == 0)
            throw NetError(K::ProxyConnection,
                           QStringLiteral("Нет соединения с прокси-сервером %1: %2.").arg(proxyName, detail));
        break;
    default:
        break;
    }
    throw NetError(K::Connection, QStringLiteral("Нет соединения с сервером %1: %2.").arg(host, detail));
}

// The network module; a module that cannot be loaded fails the request, naming it.
backend::Backend &NetBackend()
{
    backend::Backend *loaded = backend::Get();
    if (!loaded)
        throw NetError(NetError::Kind::Module, backend::LoadError() + QLatin1Char('.'));
    return *loaded;
}

// Runs one request; the body goes to `sink`. Throws NetError unless the answer is 2xx.
void Perform(const HttpClient &client, const QString &url, Transfer transfer, Sink &sink,
             const QByteArray *postBody, const CancelFlag *cancel)
{
    backend::Backend &net = NetBackend();
    backend::Request request;
    request.url = url.toUtf8();
    request.extraRoots = ReadPemFile(client.extraCaFile);
    if (!client.proxy.host.trimmed().isEmpty()) {
        request.proxyUrl = ProxyUrl(client.proxy);
        if (client.proxy.basicAuth) {
            request.proxyBasicAuth = true;
            request.proxyUser = client.proxy.user.toUtf8();
            request.proxyPassword = client.proxy.password.toUtf8();
        }
    }
    const Timeouts &t = client.timeouts;
    request.connectTimeoutMs = t.connectMs;
    request.requestTimeoutMs = transfer == Transfer::Small ? t.smallRequestMs : t.largeRequestMs;
    request.lowSpeedBytesPerSecond = t.lowSpeedBytesPerSecond;
    request.lowSpeedSeconds = t.lowSpeedSeconds;
    for (const Header &field : client.headers) {
        if (!HeaderFieldIsSafe(field))
            throw NetError(NetError::Kind::Other,
                           QStringLiteral("Запрос к серверу %1 не отправлен: поле заголовка \"%2\" содержит "
                                          "перевод строки или другой управляющий символ.")
                               .arg(HostOf(url), QString::fromLatin1(field.first.left(64))));
        request.headerLines.append(field.first + ": " + field.second);
    }
    if (postBody) {
        request.post = true;
        request.postBody = *postBody;
    }
    if (cancel && *cancel)
        throw NetError(NetError::Kind::Cancelled, QStringLiteral("Загрузка с сервера %1 прервана.").arg(HostOf(url)));

    const backend::Result result = net.Perform(
        request, [&sink](const char *data, std::size_t size) { return WriteBody(sink, data, size); },
        [&sink](qint64 received, qint64 total) { return OnProgress(sink, received, total); }, cancel);
    // The password's copy is no longer needed.
    request.proxyPassword.fill('\0');
    if (sink.error)
        std::rethrow_exception(sink.error);
    if (result.outcome != backend::Outcome::Completed)
        ThrowFailure(result, url, client.proxy, sink);
    if (result.status < 200 || result.status > 299)
        throw NetError(NetError::Kind::HttpStatus,
                       QStringLiteral("Сервер %1 ответил на запрос %2 кодом HTTP %3.")
                           .arg(HostOf(url), QUrl(url).path())
                           .arg(result.status),
                       int(result.status));
}

} // namespace

QByteArray EncodeFormFields(const QList<FormField> &fields)
{
    QByteArray out;
    for (const FormField &field : fields) {
        if (!out.isEmpty())
            out.append('&');
        out.append(field.first.toUtf8().toPercentEncoding("*-._ ").replace(' ', '+'));
        out.append('=');
        out.append(field.second.toUtf8().toPercentEncoding("*-._ ").replace(' ', '+'));
    }
    return out;
}

QByteArray HttpClient::Get(const QString &url, Transfer transfer, const Progress &progress,
                           const CancelFlag *cancel) const
{
    QByteArray body;
    Sink sink;
    sink.memory = &body;
    sink.maxBytes = limits.memoryBytes;
    sink.progress = &progress;
    Perform(*this, url, transfer, sink, nullptr, cancel);
    return body;
}

void HttpClient::GetToFile(const QString &url, const QString &path, const Progress &progress,
                           const CancelFlag *cancel) const
{
    // QSaveFile would write to the place a link at `path` points to: the link goes first, so
    // that the fresh file is renamed over it.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw NetError(NetError::Kind::File,
                       QStringLiteral("Не удалось создать файл \"%1\": %2.").arg(path, FileFailureText(file.error())));
    Sink sink;
    sink.file = &file;
    // Never more than the folder can hold: an endless body must not fill the disk.
    std::error_code spaceError;
    const std::filesystem::space_info space =
        std::filesystem::space(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString(), spaceError);
    sink.maxBytes = limits.fileBytes;
    if (!spaceError && space.available != std::uintmax_t(-1))
        sink.maxBytes = std::min<qint64>(
            sink.maxBytes, qint64(std::min<std::uintmax_t>(space.available, std::uintmax_t(std::numeric_limits<qint64>::max()))));
    sink.progress = &progress;
    try {
        Perform(*this, url, Transfer::Large, sink, nullptr, cancel);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw NetError(NetError::Kind::File,
                       QStringLiteral("Не удалось записать файл \"%1\": %2.").arg(path, FileFailureText(file.error())));
}

QString HttpClient::PostForm(const QString &url, const QList<FormField> &fields, const CancelFlag *cancel) const
{
    const QByteArray form = EncodeFormFields(fields);
    QByteArray body;
    Sink sink;
    sink.memory = &body;
    sink.maxBytes = limits.memoryBytes;
    Perform(*this, url, Transfer::Small, sink, &form, cancel);
    return QString::fromUtf8(body);
}

} // namespace net
