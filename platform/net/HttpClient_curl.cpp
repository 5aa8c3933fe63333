// HttpClient on libcurl with OpenSSL. Each request uses a handle of its own, so requests never
// share state, and settings are read only from the client the request was started with.
#include "HttpClient.h"

#include "NetErrorText.h"
#include "RequestWait.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

namespace net {
namespace {

// libcurl's global state, set up once before the first handle (the static's initialisation is
// thread-safe).
void GlobalInit()
{
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)init;
}

struct EasyDeleter {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// Where the body goes, how large it may be, and how progress is reported.
struct Sink {
    QByteArray *memory = nullptr;
    QSaveFile *file = nullptr;
    bool fileFailed = false;
    qint64 maxBytes = 0;    // the largest body taken
    qint64 received = 0;
    bool tooLarge = false;  // the body passed maxBytes (announced or received)
    const Progress *progress = nullptr;
    const std::atomic<bool> *cancel = nullptr; // the student's cancel (UserCancel)
};

size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t bytes = size * count;
    sink->received += qint64(bytes);
    if (sink->received > sink->maxBytes) {
        sink->tooLarge = true;
        return 0; // curl ends the transfer with CURLE_WRITE_ERROR
    }
    if (sink->memory) {
        sink->memory->append(data, qsizetype(bytes));
        return bytes;
    }
    if (sink->file->write(data, qint64(bytes)) != qint64(bytes)) {
        sink->fileFailed = true;
        return 0; // curl ends the transfer with CURLE_WRITE_ERROR
    }
    return bytes;
}

int OnProgress(void *user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *sink = static_cast<Sink *>(user);
    if (sink->cancel && *sink->cancel)
        return 1; // CURLE_ABORTED_BY_CALLBACK
    // An announced length above the cap ends the request before the body comes.
    if (qint64(total) > sink->maxBytes) {
        sink->tooLarge = true;
        return 1;
    }
    if (sink->progress && *sink->progress && !(*sink->progress)(qint64(received), qint64(total)))
        return 1; // CURLE_ABORTED_BY_CALLBACK
    return 0;
}

QByteArray ReadPemFile(const QString &path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The system's roots (curl's own bundle) followed by the extra certificates. Empty when there
// are no extra certificates: curl then uses the system's roots as it always does.
QByteArray TrustedRoots(const QString &extraCaFile)
{
    const QByteArray extra = ReadPemFile(extraCaFile);
    if (extra.trimmed().isEmpty())
        return {};
    QByteArray bundle;
    std::unique_ptr<CURL, EasyDeleter> probe(curl_easy_init());
    char *systemBundle = nullptr;
    if (probe && curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &systemBundle) == CURLE_OK && systemBundle)
        bundle = ReadPemFile(QString::fromLocal8Bit(systemBundle));
    if (!bundle.isEmpty() && !bundle.endsWith('\n'))
        bundle.append('\n');
    bundle.append(extra);
    return bundle;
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
[[noreturn]] void ThrowFailure(CURL *h, CURLcode code, const QString &url, const ProxySettings &proxy,
                               const Sink &sink)
{
    const QString host = HostOf(url);
    if (sink.tooLarge)
        throw NetError(NetError::Kind::TooLarge,
                       QStringLiteral("Ответ сервера %1 на запрос %2 больше допустимых %3 МБ; он не принят.")
                           .arg(host, QUrl(url).path())
                           .arg(QString::number(double(sink.maxBytes) / (1024.0 * 1024.0), 'f', 1)));
    const QString detail = CurlFailureText(int(code));
    const bool viaProxy = !proxy.host.isEmpty();
    long connectCode = 0;
    curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    const QString proxyName = proxy.host + QLatin1Char(':') + QString::number(proxy.port);
    using K = NetError::Kind;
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
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        throw NetError(K::Timeout, QStringLiteral("Сервер %1 не ответил вовремя: %2.").arg(host, detail));
    case CURLE_ABORTED_BY_CALLBACK:
        throw NetError(K::Cancelled, QStringLiteral("Загрузка с сервера %1 прервана.").arg(host));
    case CURLE_WRITE_ERROR:
        if (sink.fileFailed)
            throw NetError(K::File, QStringLiteral("Не удалось записать файл \"%1\": %2.")
                                        .arg(sink.file->fileName(), FileFailureText(sink.file->error())));
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        throw NetError(K::Certificate,
                       QStringLiteral("Не удалось установить защищённое соединение с сервером %1: %2.").arg(host, detail));
    case CURLE_COULDNT_RESOLVE_PROXY:
        throw NetError(K::ProxyConnection,
                       QStringLiteral("Прокси-сервер %1 не найден: %2.").arg(proxyName, detail));
    case CURLE_COULDNT_CONNECT:
        if (viaProxy && connectCode == 0)
            throw NetError(K::ProxyConnection,
                           QStringLiteral("Нет соединения с прокси-сервером %1: %2.").arg(proxyName, detail));
        break;
    default:
        break;
    }
    throw NetError(K::Connection, QStringLiteral("Нет соединения с сервером %1: %2.").arg(host, detail));
}

// Runs one request; the body goes to `sink`. Throws NetError unless the answer is 2xx.
void Perform(const HttpClient &client, const QString &url, Transfer transfer, Sink &sink,
             const QByteArray *postBody)
{
    GlobalInit();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        throw NetError(NetError::Kind::Other, QStringLiteral("Не удалось подготовить запрос к серверу."));
    CURL *h = handle.get();
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Certificate and host name always verified; TLS 1.2 or newer.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const QByteArray roots = TrustedRoots(client.extraCaFile);
    curl_blob rootsBlob{const_cast<char *>(roots.constData()), size_t(roots.size()), CURL_BLOB_NOCOPY};
    if (!roots.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &rootsBlob);

    // The proxy: none at all (also none from the environment), or an HTTP proxy tunnelling TLS.
    QByteArray proxyUrl, proxyUser, proxyPassword;
    if (client.proxy.host.trimmed().isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    } else {
        proxyUrl = ProxyUrl(client.proxy);
        curl_easy_setopt(h, CURLOPT_PROXY, proxyUrl.constData());
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (client.proxy.basicAuth) {
            proxyUser = client.proxy.user.toUtf8();
            proxyPassword = client.proxy.password.toUtf8();
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }

    const Timeouts &t = client.timeouts;
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(t.connectMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(transfer == Transfer::Small ? t.smallRequestMs : t.largeRequestMs));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(t.lowSpeedBytesPerSecond));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(t.lowSpeedSeconds));

    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const Header &field : client.headers) {
        if (!HeaderFieldIsSafe(field))
            throw NetError(NetError::Kind::Other,
                           QStringLiteral("Запрос к серверу %1 не отправлен: поле заголовка \"%2\" содержит "
                                          "перевод строки или другой управляющий символ.")
                               .arg(HostOf(url), QString::fromLatin1(field.first.left(64))));
        const QByteArray line = field.first + ": " + field.second;
        curl_slist *next = curl_slist_append(headerList.get(), line.constData());
        if (!next)
            throw NetError(NetError::Kind::Other, QStringLiteral("Не удалось подготовить запрос к серверу."));
        (void)headerList.release();
        headerList.reset(next);
    }
    if (headerList)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    if (postBody) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody->size()));
    }

    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    sink.cancel = CurrentCancelFlag();
    if (sink.cancel && *sink.cancel)
        throw NetError(NetError::Kind::Cancelled, QStringLiteral("Загрузка с сервера %1 прервана.").arg(HostOf(url)));

    const CURLcode code = curl_easy_perform(h);
    // The password's copy is no longer needed.
    proxyPassword.fill('\0');
    if (code != CURLE_OK)
        ThrowFailure(h, code, url, client.proxy, sink);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw NetError(NetError::Kind::HttpStatus,
                       QStringLiteral("Сервер %1 ответил на запрос %2 кодом HTTP %3.")
                           .arg(HostOf(url), QUrl(url).path())
                           .arg(status),
                       int(status));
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

QByteArray HttpClient::Get(const QString &url, Transfer transfer, const Progress &progress) const
{
    QByteArray body;
    Sink sink;
    sink.memory = &body;
    sink.maxBytes = limits.memoryBytes;
    sink.progress = &progress;
    Perform(*this, url, transfer, sink, nullptr);
    return body;
}

void HttpClient::GetToFile(const QString &url, const QString &path, const Progress &progress) const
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
        Perform(*this, url, Transfer::Large, sink, nullptr);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw NetError(NetError::Kind::File,
                       QStringLiteral("Не удалось записать файл \"%1\": %2.").arg(path, FileFailureText(file.error())));
}

QString HttpClient::PostForm(const QString &url, const QList<FormField> &fields) const
{
    const QByteArray form = EncodeFormFields(fields);
    QByteArray body;
    Sink sink;
    sink.memory = &body;
    sink.maxBytes = limits.memoryBytes;
    // curl marks the body "application/x-www-form-urlencoded", as a browser's form does.
    Perform(*this, url, Transfer::Small, sink, &form);
    return QString::fromUtf8(body);
}

} // namespace net
