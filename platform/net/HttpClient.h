#pragma once
// The trainer's HTTP client: GET into memory or into a file and POST of form fields, over HTTPS
// with the server's certificate and host name verified (TLS 1.2 or newer), no redirects
// followed, directly or through an HTTP proxy (CONNECT tunnel, Basic login).
//
// The client is a value: its settings are copied into each request, so a request that runs on
// another thread never sees a later change of the settings. Every call blocks until the request
// ends; failures are thrown as NetError. The requests themselves run in the network module
// (NetBackend.h), loaded on the first one; a module that cannot be loaded fails every request
// with NetError::Kind::Module, naming its file.
#include "Errors.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>

namespace net {

// A request's cancel flag: once set (from any thread), the request ends with
// NetError::Kind::Cancelled within about a second, or fails at once when it has not started.
using CancelFlag = std::atomic<bool>;

class NetError : public OrvikError {
public:
    enum class Kind {
        Connection,      // no connection to the server (name, refused, dropped)
        Certificate,     // TLS failed: untrusted certificate, wrong host name, handshake
        ProxyConnection, // the proxy cannot be reached or refused the tunnel
        ProxyLogin,      // the proxy refused the login (407)
        HttpStatus,      // the server answered with a status other than 2xx (redirects included)
        Timeout,         // a time-out of Timeouts
        Cancelled,       // the progress callback or the student (UserCancel) asked to stop
        File,            // the target file could not be written
        TooLarge,        // the body is larger than BodyLimits allow
        Module,          // the network module (liborvik_net_backend.so) cannot be loaded
        Other,
    };
    NetError(Kind kind, const QString &message, int status = 0)
        : OrvikError(message), m_kind(kind), m_status(status) {}
    Kind kind() const { return m_kind; }
    int status() const { return m_status; } // HTTP status (HttpStatus, ProxyLogin), else 0

private:
    Kind m_kind;
    int m_status;
};

// Every time-out of the client, in one place.
struct Timeouts {
    int connectMs = 15000;              // name look-up, TCP, proxy tunnel and TLS handshake
    int smallRequestMs = 30000;         // whole request, for pages, lists and form answers
    // Whole request for a large body (archives, the installer): far above a real download on
    // a slow line, so that a body that trickles just above the low-speed limit still ends.
    int largeRequestMs = 30 * 60 * 1000;
    int lowSpeedBytesPerSecond = 1024;  // every body: abort when slower than this ...
    int lowSpeedSeconds = 30;           // ... for this many seconds in a row
};

// Largest answer read into memory: pages, the pack list and the update list are small texts.
inline constexpr qint64 MaxInMemoryBodyBytes = 1024 * 1024;
// Largest body written to a file: far above a real installer or variant archive.
inline constexpr qint64 MaxFileBodyBytes = 512LL * 1024 * 1024;

// How large a body may be; a larger one fails the request (NetError::Kind::TooLarge) as soon
// as its announced length or its received bytes pass the limit, and nothing of it is kept.
struct BodyLimits {
    qint64 memoryBytes = MaxInMemoryBodyBytes; // Get and PostForm
    qint64 fileBytes = MaxFileBodyBytes;       // GetToFile, also never more than the free space
};

struct ProxySettings {
    QString host;            // empty: no proxy
    int port = 0;            // 0 when there is no proxy
    bool basicAuth = false;  // send user and password to the proxy by the Basic scheme
    QString user;
    QString password;        // plain text, in memory only
};

using Header = QPair<QByteArray, QByteArray>;       // name, value
using FormField = QPair<QString, QString>;          // name, value (sent as UTF-8)
// Bytes received so far and the expected total (0 when unknown). Called on the thread that
// runs the request; returning false cancels it (NetError::Kind::Cancelled).
using Progress = std::function<bool(qint64 received, qint64 total)>;

// How long a GET may take: a small answer and a large body each have a time limit for the
// whole request (Timeouts), both the low-speed abort.
enum class Transfer { Small, Large };

class HttpClient {
public:
    ProxySettings proxy;
    QList<Header> headers;  // request header fields sent with every request
    QString extraCaFile;    // PEM file of certificates trusted besides the system's roots
    Timeouts timeouts;
    BodyLimits limits;

    // Each call takes an optional cancel flag (RunWhileWindowsWait hands its work the flag of
    // the student's UserCancel).
    // GET; the body of a 2xx answer.
    QByteArray Get(const QString &url, Transfer transfer = Transfer::Small, const Progress &progress = {},
                   const CancelFlag *cancel = nullptr) const;
    // GET of a large body into `path`: written to a fresh file beside it and renamed into place
    // only when the whole body arrived (a link standing at `path` is replaced, never followed);
    // on failure nothing is left at `path`'s side.
    void GetToFile(const QString &url, const QString &path, const Progress &progress = {},
                   const CancelFlag *cancel = nullptr) const;
    // POST of URL-encoded form fields (UTF-8); the answer as UTF-8 text.
    QString PostForm(const QString &url, const QList<FormField> &fields, const CancelFlag *cancel = nullptr) const;
};

// "name=value&..." with both sides percent-encoded from UTF-8, as an HTML form sends them
// (blanks as "+").
QByteArray EncodeFormFields(const QList<FormField> &fields);

} // namespace net
