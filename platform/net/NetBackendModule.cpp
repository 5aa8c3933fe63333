// The network module, liborvik_net_backend.so: requests on libcurl with OpenSSL. Each request
// uses a handle of its own, so requests never share state. Nothing is thrown out of it.
#include "NetBackend.h"

#include <QFile>

#include <curl/curl.h>

#include <memory>
#include <new>

#if defined(_WIN32)
// Exports the entry point at the end of this module, so that it can be looked up by name once the
// library is loaded.
#  define ORVIK_NET_BACKEND_API __declspec(dllexport)
#else
#  define ORVIK_NET_BACKEND_API __attribute__((visibility("default")))
#endif

namespace net::backend {
namespace {

// "имя сервера не найдено (код ошибки сети 6)" for libcurl's result code 6, and so on.
QString CurlFailureText(int curlCode)
{
    QString reason;
    // Codes that mean the same to the user share a text; the number added below still tells them
    // apart.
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
    // The reason texts hold no % markers, so the second arg() can only fill %2. Code 28
    // (CURLE_OPERATION_TIMEDOUT) gives "время ожидания истекло (код ошибки сети 28)".
    return QStringLiteral("%1 (код ошибки сети %2)").arg(reason).arg(curlCode);
}

// Lets a unique_ptr own a curl handle, so that early returns and exceptions free it too.
struct EasyDeleter {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// What the callbacks of one transfer need.
struct Transfer {
    // All three are borrowed from the caller of PerformRequest and must last until the transfer
    // ends. Only cancel may be null.
    const BodyWriter *write = nullptr;
    const ProgressReport *progress = nullptr;
    const std::atomic<bool> *cancel = nullptr;
};

// curl calls this once per received piece of the body, so the writer sees the body in order but in
// chunks of varying size.
size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    // 0 makes curl end the transfer with CURLE_WRITE_ERROR.
    return (*transfer->write)(data, bytes) ? bytes : 0;
}

// curl calls this during the transfer, about once a second even when no data moves, which bounds
// how long a cancellation takes. The total is 0 while the size is unknown; the two upload counters
// are ignored.
int OnProgress(void *user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<Transfer *>(user);
    // The flag comes first: once it is set, no further progress is reported.
    if (transfer->cancel && transfer->cancel->load())
        return 1; // CURLE_ABORTED_BY_CALLBACK
    // An empty ProgressReport is allowed and skipped; one that returns false stops the transfer
    // just as the flag does.
    if (*transfer->progress && !(*transfer->progress)(qint64(received), qint64(total)))
        return 1;
    return 0;
}

// Gives an empty array both for an empty path and for a file that does not open, so the caller has
// one case to test.
QByteArray ReadPemFile(const QString &path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The system's roots (curl's own bundle) followed by the extra certificates. Empty when there
// are no extra certificates: curl then uses the system's roots as it always does.
QByteArray TrustedRoots(const QByteArray &extra)
{
    // Text of blanks and line breaks alone counts as no certificates.
    if (extra.trimmed().isEmpty())
        return {};
    QByteArray bundle;
    // This handle makes no request; it only serves to ask curl for the path of its built-in
    // bundle. The returned string belongs to curl and is not freed here.
    std::unique_ptr<CURL, EasyDeleter> probe(curl_easy_init());
    char *systemBundle = nullptr;
    if (probe && curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &systemBundle) == CURLE_OK && systemBundle)
        bundle = ReadPemFile(QString::fromLocal8Bit(systemBundle));
    // Without the line break, the last END line of the bundle and the first BEGIN line of the
    // extra certificates would run together, and the PEM text could not be parsed there.
    if (!bundle.isEmpty() && !bundle.endsWith('\n'))
        bundle.append('\n');
    bundle.append(extra);
    return bundle;
}

// Groups curl's codes by what the caller can act on. A proxy name that does not resolve has an
// outcome of its own, while a server name that does not resolve ends up in Failed and is told
// apart only by code and reason.
Outcome OutcomeOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return Outcome::Completed;
    case CURLE_OPERATION_TIMEDOUT:
        return Outcome::TimedOut;
    case CURLE_ABORTED_BY_CALLBACK:
        return Outcome::Aborted;
    case CURLE_WRITE_ERROR:
        return Outcome::WriteFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return Outcome::Tls;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Outcome::ProxyNotFound;
    case CURLE_COULDNT_CONNECT:
        return Outcome::ConnectFailed;
    default:
        return Outcome::Failed;
    }
}

// For failures before any transfer has run: there is no curl code to report, so only the outcome
// is set.
Result SetupFailed()
{
    Result result;
    result.outcome = Outcome::SetupFailed;
    return result;
}

// Sets up one handle, runs the transfer to its end on the calling thread and translates the
// result. The options hold pointers into the arguments and locals, so these must stay alive and
// unchanged until curl_easy_perform returns.
Result PerformRequest(const Request &request, const BodyWriter &write, const ProgressReport &progress,
                      const std::atomic<bool> *cancel)
{
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return SetupFailed();
    CURL *h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.constData());
    // Any other scheme in the address fails with CURLE_UNSUPPORTED_PROTOCOL before anything is
    // sent.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // Keeps curl from using signals for its timeouts, which would not work with requests on worker
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A redirect is not followed; the caller gets its 3xx status as the result.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Certificate and host name always verified; TLS 1.2 or newer.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const QByteArray roots = TrustedRoots(request.extraRoots);
    // CURL_BLOB_NOCOPY makes curl read the bytes in place, so roots must outlive the transfer.
    curl_blob rootsBlob{const_cast<char *>(roots.constData()), size_t(roots.size()), CURL_BLOB_NOCOPY};
    if (!roots.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &rootsBlob);

    // The proxy: none at all (also none from the environment), or an HTTP proxy tunnelling TLS.
    if (request.proxyUrl.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    } else {
        curl_easy_setopt(h, CURLOPT_PROXY, request.proxyUrl.constData());
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (request.proxyBasicAuth) {
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            // Name and password are set separately, so a colon in the name needs no escaping, as
            // it would in a joined "name:password".
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, request.proxyUser.constData());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, request.proxyPassword.constData());
        }
    }

    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.requestTimeoutMs);
    // Ends a transfer that stays below this speed for lowSpeedSeconds. Like the two limits above,
    // it is reported as CURLE_OPERATION_TIMEDOUT, hence Outcome::TimedOut.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytesPerSecond);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, request.lowSpeedSeconds);

    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const QByteArray &line : request.headerLines) {
        // On failure the append returns null and leaves the old list alone, so headerList still
        // frees it.
        curl_slist *next = curl_slist_append(headerList.get(), line.constData());
        if (!next)
            return SetupFailed();
        (void)headerList.release();
        // From the second line on, next is the same head pointer that headerList held. Without the
        // release above, reset would free the very list it is taking over.
        headerList.reset(next);
    }
    if (headerList)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    if (request.post) {
        // curl marks the body "application/x-www-form-urlencoded", as a browser's form does.
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // curl does not copy the body, it reads it from the request while sending. The explicit
        // size on the next line lets the body hold zero bytes and spares curl a strlen.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.postBody.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.postBody.size()));
    }

    Transfer transfer{&write, &progress, cancel};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default; without this line OnProgress would not run and a
    // cancellation would go unnoticed.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    Result result;
    // A request cancelled beforehand opens no connection, yet gives the same outcome, code and
    // reason as one stopped midway.
    if (cancel && cancel->load()) {
        result.outcome = Outcome::Aborted;
        result.code = int(CURLE_ABORTED_BY_CALLBACK);
        result.reason = CurlFailureText(result.code);
        return result;
    }
    const CURLcode code = curl_easy_perform(h);
    // Completed means only that the exchange ended properly: a 404 is Completed with status 404.
    result.outcome = OutcomeOf(code);
    result.code = int(code);
    if (code != CURLE_OK)
        result.reason = CurlFailureText(int(code));
    // Both are read after a failure too. When a proxy refuses the tunnel, say with 407, the number
    // is in connectCode while status remains 0.
    curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &result.connectCode);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

class CurlBackend final : public Backend {
public:
    // libcurl's global state, set up once, before the first handle, when the module is loaded.
    CurlBackend() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    Result Perform(const Request &request, const BodyWriter &write, const ProgressReport &progress,
                   const std::atomic<bool> *cancel) override
    {
        // The boundary of the module: exceptions become results here, with lack of memory reported
        // under curl's own code for it.
        try {
            return PerformRequest(request, write, progress, cancel);
        } catch (const std::bad_alloc &) {
            Result result;
            result.outcome = Outcome::Failed;
            result.code = int(CURLE_OUT_OF_MEMORY);
            result.reason = CurlFailureText(result.code);
            return result;
        } catch (...) {
            return SetupFailed();
        }
    }
};

} // namespace
} // namespace net::backend

// C linkage keeps the exported name unmangled. The object is built on the first call, which also
// runs curl_global_init, and later calls return the same pointer; the caller must not delete it.
extern "C" ORVIK_NET_BACKEND_API net::backend::Backend *orvik_net_backend()
{
    static net::backend::CurlBackend backend;
    return &backend;
}
