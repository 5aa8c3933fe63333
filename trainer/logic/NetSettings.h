#pragma once
// Settings of the network: the proxy keys of section "options" with the rules the HTTP client
// loads them by, the protected form of ProxyPassword, and the vendor's server of section
// "install" (host, extra trusted certificates, request header fields). The host, the extra
// certificates and the site come from a trusted settings file only (TrustedSettings.h).
#include "HttpClient.h"

#include <QList>
#include <QString>

// The proxy fields of the client from the settings file: no proxy unless ProxyCon is exactly
// "True"; ProxyIP (default "127.0.0.1") and ProxyPort as an integer (default, and for text that
// is no integer, 3128); a login only when ProxyAuth is exactly "True".
net::ProxySettings ProxyForClient(const QString &settingsFile);

// The password from the stored value of ProxyPassword: Base64 of the protected bytes; Base64
// that cannot be unprotected is the password's UTF-8 bytes themselves (the earlier form);
// a value that is no valid Base64 reads as empty.
QString ReadProxyPassword(const QString &storedValue);
// The stored value for a password: empty for an empty password, else one line of Base64 of the
// protected bytes. Throws OrvikError when the machine's protection is not available.
QString ProtectProxyPassword(const QString &password);

// Host (with an optional port) of the vendor's server: setting VendorHost of section "install";
// anything but a host name with an optional port from 1 to 65535 gives the default host.
QString VendorHost(const QString &settingsFile);
// "https://" + VendorHost + path.
QString VendorUrl(const QString &settingsFile, const QString &path);
// PEM file of certificates trusted besides the system's roots: setting CAFile of "install".
QString ExtraCaFile(const QString &settingsFile);
// The request header fields of every request to the vendor's server; the Referer is the
// vendor's home page as VendorSiteUrl gives it (default "https://" + VendorHost + "/", also for
// a value with a control character, which would add header lines of its own).
QList<net::Header> VendorRequestHeaders(const QString &settingsFile);
// The vendor's home page, opened by the about box: SiteUrl of "install" when it is an http or
// https address with a host, else "https://" + VendorHost + "/".
QString VendorSiteUrl(const QString &settingsFile);
// The vendor's support e-mail address: setting SupportMail of "install" (one line; control
// characters and runs of blanks become one blank).
QString VendorSupportMail(const QString &settingsFile);
