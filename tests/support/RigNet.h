/*
 * Gives tests access to a running network rig through the files in its two folders, whose paths
 * come from environment variables. Ports, logs and the proxy password are read from disk on every
 * call, so nothing goes stale between calls. Control goes the other way through the same folder: a
 * test writes the mode file or empties the request log, acts, then reads the log back as JSON
 * objects.
 */
#pragma once
// The network rig as the tests see it: the stand-in vendor server (ports, CA, served folder,
// answer mode, request log) and the two proxies (ports, password, logs).
#include "TestSupportCore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

struct NetRig {
    QString dir = qEnvironmentVariable("ORVIK_RIG_HTTPS_DIR");
    QString proxyDir = qEnvironmentVariable("ORVIK_RIG_PROXY_DIR");

    // Surrounding whitespace is trimmed, so a file holding 8443 and a newline gives 8443. Content
    // that is not a number gives 0.
    static int ReadPort(const QString &file) { return ReadFileBytes(file).trimmed().toInt(); }
    int Port() const { return ReadPort(dir + QStringLiteral("/port")); }
    int PortWrongHost() const { return ReadPort(dir + QStringLiteral("/port_wronghost")); }
    int PortUntrusted() const { return ReadPort(dir + QStringLiteral("/port_untrusted")); }
    QString Host(int port) const { return QStringLiteral("localhost:%1").arg(port); }
    QString Host() const { return Host(Port()); }
    QString CaFile() const { return dir + QStringLiteral("/ca.crt"); }
    QString Www() const { return dir + QStringLiteral("/www/"); }
    void SetMode(const QString &mode) const { WriteFileBytes(dir + QStringLiteral("/mode"), mode.toUtf8()); }
    void ClearLog() const { WriteFileBytes(dir + QStringLiteral("/requests.log"), QByteArray()); }
    // Each non-blank line is parsed as one JSON object, in log order. The empty piece after a
    // final newline is skipped, while a line that does not parse still adds an empty object to the
    // count.
    QList<QJsonObject> Requests() const
    {
        QList<QJsonObject> out;
        for (const QByteArray &line : ReadFileBytes(dir + QStringLiteral("/requests.log")).split('\n'))
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }

    int ProxyPort(const char *name) const
    {
        return ReadPort(proxyDir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/port"));
    }
    QString ProxyPassword() const { return QString::fromUtf8(ReadFileBytes(proxyDir + QStringLiteral("/auth/password"))); }
    QString ProxyLog(const char *name) const
    {
        return QString::fromUtf8(ReadFileBytes(proxyDir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/tinyproxy.log")));
    }

    // A loopback port where nothing listens (bound, then released).
    static int ClosedPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so sin_port is 0 and bind() lets the system pick a free port; getsockname() then
        // tells which one. As listen() is not called, the socket accepts no connections.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        ::close(fd);
        // Still 0 if bind() or getsockname() failed.
        return port;
    }
};
