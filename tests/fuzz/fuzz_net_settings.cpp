// The network settings (proxy and vendor keys of the settings file): any file gives settings
// the client can use: the vendor's address stays on a host name, the home page is a web
// address, request header fields and the support address stay on one line.
#include "FuzzSupport.h"
#include "NetSettings.h"

#include <QDir>
#include <QRegularExpression>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QString idFile = fuzz::FreshFolder() + QStringLiteral("/../machine-id");
    fuzz::WriteFile(idFile, "0123456789abcdef0123456789abcdef\n");
    qputenv("ORVIK_MACHINE_ID_FILE", QDir::cleanPath(idFile).toLocal8Bit());
    return 0;
}

namespace {
bool OneLine(const QByteArray &text)
{
    for (const char c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = fuzz::FreshFolder() + QStringLiteral("/setting.ini");
    fuzz::WriteFile(file, fuzz::Bytes(data, size));

    const net::ProxySettings proxy = ProxyForClient(file);
    FUZZ_CHECK(proxy.port == 0 || !proxy.host.isEmpty(), proxy.host);
    FUZZ_CHECK(proxy.basicAuth || (proxy.user.isEmpty() && proxy.password.isEmpty()), QString());

    // "https://", a host name of the host rule (with an optional port), and the path: no user
    // part, no other path, query or fragment.
    const QString url = VendorUrl(file, QStringLiteral("/packs/list"));
    static const QRegularExpression urlRule(
        QStringLiteral("^https://[A-Za-z0-9.-]+(:[0-9]{1,5})?/packs/list$"));
    FUZZ_CHECK(urlRule.match(url).hasMatch(), url);
    const QString site = VendorSiteUrl(file);
    // A scheme is case-insensitive: "Https://" is a web address as well.
    FUZZ_CHECK(site.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
                   || site.startsWith(QLatin1String("http://"), Qt::CaseInsensitive),
               site);
    for (const net::Header &header : VendorRequestHeaders(file))
        FUZZ_CHECK(OneLine(header.first) && OneLine(header.second), QString::fromLatin1(header.second.toHex()));
    FUZZ_CHECK(OneLine(VendorSupportMail(file).toUtf8()), VendorSupportMail(file));
    (void)ExtraCaFile(file);
    return 0;
}
