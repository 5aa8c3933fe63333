#pragma once
// The network back end: libcurl (and the libraries only it brings) lives in a module of its own
// (liborvik_net_backend.so beside the program), loaded on the first request so that the program
// starts without it. The module hands out one Backend through the C function kEntryPoint;
// HttpClient.cpp prepares each request and turns the result into NetError.
//
// Only Qt Core and standard types cross this boundary, and nothing is thrown across it: every
// failure comes back as a Result. The callbacks given to Perform must not throw either.
//
// Threads: every call may come from any thread, several at once (each request has a handle of
// its own); none runs an event loop. Perform blocks its caller until the request ends, within
// the request's time-outs, or within about a second of `cancel` being set.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>

namespace net::backend {

// Name of the function the module exports: Backend *orvik_net_backend(void).
inline constexpr const char kEntryPoint[] = "orvik_net_backend";

// One request, checked and prepared by the caller.
struct Request {
    QByteArray url;               // https only; no redirect is followed
    QByteArray proxyUrl;          // "http://host:port" (a CONNECT tunnel); empty: no proxy at all
    bool proxyBasicAuth = false;  // send the login to the proxy by the Basic scheme
    QByteArray proxyUser;
    QByteArray proxyPassword;
    QByteArray extraRoots;        // PEM certificates trusted besides the system's roots
    QList<QByteArray> headerLines; // "Name: value", already checked
    bool post = false;            // POST of postBody (URL-encoded form), else GET
    QByteArray postBody;
    long connectTimeoutMs = 0;
    long requestTimeoutMs = 0;    // the whole request
    long lowSpeedBytesPerSecond = 0;
    long lowSpeedSeconds = 0;
};

// Takes a piece of the body; false ends the request (Outcome::WriteFailed).
using BodyWriter = std::function<bool(const char *data, std::size_t size)>;
// Bytes received so far and the announced total (0 when unknown); false ends the request
// (Outcome::Aborted).
using ProgressReport = std::function<bool(qint64 received, qint64 total)>;

enum class Outcome {
    Completed,      // an answer came (any HTTP status)
    SetupFailed,    // the request could not be prepared
    TimedOut,
    Aborted,        // `cancel` was set or the progress report said stop
    WriteFailed,    // the body writer refused a piece
    Tls,            // certificate, host name or handshake
    ProxyNotFound,  // the proxy's name was not found
    ConnectFailed,  // no connection (to the proxy when connectCode is 0 and a proxy is used)
    Failed,         // any other failure
};

struct Result {
    Outcome outcome = Outcome::Failed;
    int code = 0;          // the library's result code, kept for support
    QString reason;        // Russian, with the code: "время ожидания истекло (код ошибки сети 28)"
    long connectCode = 0;  // the proxy's answer to CONNECT, 0 without one
    long status = 0;       // the server's HTTP status, 0 without an answer
};

class Backend {
public:
    // Runs one request. `cancel`, when given, is polled during the request: once it is set the
    // request ends with Outcome::Aborted (at once when it is set before the start).
    virtual Result Perform(const Request &request, const BodyWriter &write, const ProgressReport &progress,
                           const std::atomic<bool> *cancel) = 0;

protected:
    ~Backend() = default; // the module's one instance lives as long as the process
};

// The loaded back end, loading the module on the first call; null when it cannot be loaded.
Backend *Get();
// Why the module could not be loaded (a sentence naming its file); empty when it is loaded.
QString LoadError();
// Where the module is looked for: $ORVIK_NET_BACKEND when set, else beside the binary that
// holds this code.
QString ModulePath();

} // namespace net::backend
