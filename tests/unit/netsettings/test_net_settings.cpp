// The vendor's host, the request header fields and the support address as section "install"
// of the settings file gives them, values that are no host or would break a header line
// included.
#include "NetSettings.h"
#include "TestSupportCore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A settings file holding exactly `install` as the lines of section "install" (bytes as a
// hand-edited or planted file may hold them: a bare CR inside a value included).
QString SettingsWith(const QTemporaryDir &dir, const QByteArray &install)
{
    const QString file = dir.filePath(QStringLiteral("setting.ini"));
    WriteFileBytes(file, "[install]\r\n" + install + "\r\n");
    return file;
}

QByteArray HeaderValue(const QList<net::Header> &headers, const QByteArray &name)
{
    for (const net::Header &h : headers)
        if (h.first == name)
            return h.second;
    return "<none>";
}

} // namespace

TEST(NetSettings, VendorHostIsAHostWithAnOptionalPortFrom1To65535)
{
    QTemporaryDir dir;
    const struct {
        const char *value;
        const char *host;
    } cases[] = {
        {"127.0.0.1:8443", "127.0.0.1:8443"},
        {"shop.example.org", "shop.example.org"},
        {"shop.example.org:1", "shop.example.org:1"},
        {"shop.example.org:65535", "shop.example.org:65535"},
        {"shop.example.org:70665", "www.orvik-soft.ru"},
        {"shop.example.org:65536", "www.orvik-soft.ru"},
        {"shop.example.org:0", "www.orvik-soft.ru"},
        {"shop.example.org:00000", "www.orvik-soft.ru"},
        {"shop.example.org:", "www.orvik-soft.ru"},
        {"evil.example/x?", "www.orvik-soft.ru"},
        {"user@evil.example", "www.orvik-soft.ru"},
        {"evil.example\rX-Injected: yes", "www.orvik-soft.ru"},
        {"", "www.orvik-soft.ru"},
    };
    for (const auto &c : cases) {
        const QString settings = SettingsWith(dir, QByteArray("VendorHost=") + c.value);
        EXPECT_EQ(VendorHost(settings), QString::fromUtf8(c.host)) << c.value;
        EXPECT_EQ(VendorUrl(settings, QStringLiteral("/p")),
                  QStringLiteral("https://") + QString::fromUtf8(c.host) + QStringLiteral("/p"))
            << c.value;
    }
}

// The Referer is the vendor's home page as the about box opens it: a web address from SiteUrl,
// else the vendor's own; a setting never puts a control character (a line break, a NUL) into a
// request.
TEST(NetSettings, RefererIsTheHomePageAndStaysOnOneLine)
{
    QTemporaryDir dir;
    const QByteArray host = "VendorHost=shop.example.org:8443\r\n";
    const QByteArray home = "https://shop.example.org:8443/";
    const QByteArray defaultHome = "https://www.orvik-soft.ru/";
    const struct {
        const char *name;
        QByteArray install; // the lines of section "install"
        QByteArray referer;
    } cases[] = {
        {"no settings", "", defaultHome},
        {"another vendor host", "VendorHost=127.0.0.1:8443", "https://127.0.0.1:8443/"},
        {"vendor host without SiteUrl", host, home},
        {"web address", "SiteUrl=https://www.example.org/oge/", "https://www.example.org/oge/"},
        {"web address with a vendor host", host + "SiteUrl=https://site.example/oge/", "https://site.example/oge/"},
        {"not a web address", "SiteUrl=file:///etc/passwd", defaultHome},
        {"bare CR", host + "SiteUrl=https://site.example/\rX-Injected: yes", home},
        {"bare CR without a vendor host", "SiteUrl=https://a.example/\rX-Evil: 1", defaultHome},
        // A line feed ends the value's line: what follows is a line of its own, not the value.
        {"LF", host + "SiteUrl=https://site.example/\nX-Injected: yes", "https://site.example/"},
        {"NUL", QByteArray("SiteUrl=https://a.example/\0x", 28), defaultHome},
        {"other control character", host + "SiteUrl=https://site.example/\x01", home},
        {"control byte without a vendor host", "SiteUrl=https://a.example/\x01", defaultHome},
        {"DEL", host + "SiteUrl=https://site.example/\x7f", home},
        {"tab", host + "SiteUrl=https://site.example/\tx", home},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<net::Header> headers = VendorRequestHeaders(SettingsWith(dir, c.install));
        EXPECT_EQ(HeaderValue(headers, "Referer"), c.referer);
        for (const net::Header &h : headers)
            for (const char ch : h.first + h.second)
                EXPECT_FALSE(uchar(ch) < 0x20 || uchar(ch) == 0x7F) << h.first.constData();
    }
}

TEST(NetSettings, SupportMailIsOneCleanLine)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        QByteArray install;
        QString mail;
    } cases[] = {
        {"none", "", QStringLiteral("support@orvik-soft.ru")},
        {"set", "SupportMail= help@example.org ", QStringLiteral("help@example.org")},
        {"blanks only", "SupportMail=  ", QStringLiteral("support@orvik-soft.ru")},
        {"lone CR", "SupportMail=a@b.org\rX", QStringLiteral("a@b.org X")},
        {"NUL and control bytes", QByteArray("SupportMail=a@\0\x01" "b.org", 21), QStringLiteral("a@ b.org")},
        {"control bytes only", "SupportMail=\x01\x02", QStringLiteral("support@orvik-soft.ru")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VendorSupportMail(SettingsWith(dir, c.install)), c.mail);
    }
}
