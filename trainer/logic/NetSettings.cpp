#include "NetSettings.h"

#include "SettingsKeys.h"
#include "TrustedSettings.h"

#include "Errors.h"
#include "Protect.h"
#include "StoredSecret.h"
#include "Tolmira.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {
const QString kDefaultVendorHost = QStringLiteral("www.orvik-soft.ru");
const QString kDefaultSupportMail = QStringLiteral("support@orvik-soft.ru");

// True when the text holds a control character (a line break, a bare CR, NUL, DEL ...): such a
// value would end a request's header line and start another.
bool HasControlCharacters(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}
} // namespace

net::ProxySettings ProxyForClient(const QString &settingsFile)
{
    net::ProxySettings proxy;
    if (IniReadString(settingsFile, settings::Options, settings::ProxyCon, settings::False) != settings::True)
        return proxy;
    proxy.host = IniReadString(settingsFile, settings::Options, settings::ProxyIP, QStringLiteral("127.0.0.1"));
    proxy.port = IniReadInteger(settingsFile, settings::Options, settings::ProxyPort, 3128);
    if (proxy.host.isEmpty()) {
        // An empty proxy host means no proxy.
        proxy.port = 0;
    }
    if (IniReadString(settingsFile, settings::Options, settings::ProxyAuth, settings::False) != settings::True)
        return proxy;
    proxy.basicAuth = true;
    proxy.user = IniReadString(settingsFile, settings::Options, settings::ProxyLogin, QString());
    proxy.password = ReadProxyPassword(
        IniReadString(settingsFile, settings::Options, settings::ProxyPassword, QString()));
    return proxy;
}

QString ReadProxyPassword(const QString &storedValue)
{
    // Only ASCII text can be Base64; anything else reads as an empty password.
    for (const QChar c : storedValue)
        if (c.unicode() >= 0x80)
            return {};
    std::string plain = protect::ReadStoredSecret(storedValue.toStdString());
    const QString password = QString::fromUtf8(plain.data(), qsizetype(plain.size()));
    std::fill(plain.begin(), plain.end(), '\0');
    return password;
}

QString ProtectProxyPassword(const QString &password)
{
    std::string plain = password.toUtf8().toStdString();
    try {
        const std::string stored = protect::StoreSecret(plain);
        std::fill(plain.begin(), plain.end(), '\0');
        return QString::fromLatin1(stored.data(), qsizetype(stored.size()));
    } catch (const protect::ProtectError &e) {
        std::fill(plain.begin(), plain.end(), '\0');
        throw OrvikError(QStringLiteral("Не удалось защитить пароль прокси-сервера: %1")
                             .arg(QString::fromUtf8(e.what())));
    }
}

QString VendorHost(const QString &settingsFile)
{
    const QString host = TrustedSetting(settingsFile, settings::Install, settings::VendorHost, kDefaultVendorHost);
    // A host name (with an optional port from 1 to 65535) only, so that the setting cannot turn
    // the address into another one.
    static const QRegularExpression hostRule(QStringLiteral("^[A-Za-z0-9.-]+(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch match = hostRule.match(host);
    if (!match.hasMatch())
        return kDefaultVendorHost;
    if (match.hasCaptured(1)) {
        const int port = match.captured(1).toInt();
        if (port < 1 || port > 65535)
            return kDefaultVendorHost;
    }
    return host;
}

QString VendorUrl(const QString &settingsFile, const QString &path)
{
    return QStringLiteral("https://") + VendorHost(settingsFile) + path;
}

QString ExtraCaFile(const QString &settingsFile)
{
    return TrustedSetting(settingsFile, settings::Install, settings::CAFile, QString());
}

QList<net::Header> VendorRequestHeaders(const QString &settingsFile)
{
    // The home page as the about box opens it (a checked web address); a value with a control
    // character would add header lines of its own: the default instead.
    QString referer = VendorSiteUrl(settingsFile);
    if (HasControlCharacters(referer))
        referer = VendorUrl(settingsFile, QStringLiteral("/"));
    return {
        {"User-Agent", "Mozilla/5.0 (Windows; U; Windows NT 5.1; ru; rv:1.9.0.10) Gecko/2009042316 Firefox/3.0.10"},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"Accept-Language", "ru,en-us;q=0.7,en;q=0.3"},
        {"Accept-Charset", "utf-8;q=0.7,*;q=0.7"},
        {"Referer", referer.toUtf8()},
    };
}

QString VendorSiteUrl(const QString &settingsFile)
{
    const QString fallback = VendorUrl(settingsFile, QStringLiteral("/"));
    const QString value = TrustedSetting(settingsFile, settings::Install, settings::SiteUrl, fallback).trimmed();
    // Only a web address goes to the browser, never a local file or another handler's scheme.
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return fallback;
    return value;
}

QString VendorSupportMail(const QString &settingsFile)
{
    QString mail = IniReadString(settingsFile, settings::Install, settings::SupportMail, kDefaultSupportMail);
    // Control characters (a lone CR, NUL, ...) are blanks: the label shows one clean line.
    for (QChar &c : mail)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    mail = mail.simplified();
    return mail.isEmpty() ? kDefaultSupportMail : mail;
}
