// The vendor's host and the request header fields as section "install" of the settings file
// gives them, values that are no host or would break a header line included.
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

TEST(NetSettings, RefererWithAControlCharacterFallsBackToTheHomePage)
{
    QTemporaryDir dir;
    const QByteArray home = "https://shop.example.org:8443/";
    const struct {
        const char *name;
        QByteArray siteUrl;
        QByteArray referer;
    } cases[] = {
        {"plain", "https://site.example/oge/", "https://site.example/oge/"},
        {"bare CR", "https://site.example/\rX-Injected: yes", home},
        // A line feed ends the value's line: what follows is a line of its own, not the value.
        {"LF", "https://site.example/\nX-Injected: yes", "https://site.example/"},
        {"other control character", "https://site.example/\x01", home},
        {"DEL", "https://site.example/\x7f", home},
        {"tab", "https://site.example/\tx", home},
    };
    for (const auto &c : cases) {
        const QString settings =
            SettingsWith(dir, "VendorHost=shop.example.org:8443\r\nSiteUrl=" + c.siteUrl);
        const QList<net::Header> headers = VendorRequestHeaders(settings);
        EXPECT_EQ(HeaderValue(headers, "Referer"), c.referer) << c.name;
        for (const net::Header &h : headers)
            for (const char ch : h.first + h.second)
                EXPECT_FALSE(uchar(ch) < 0x20 || uchar(ch) == 0x7F) << c.name << ": " << h.first.constData();
    }
    // Without the setting, the vendor's home page.
    EXPECT_EQ(HeaderValue(VendorRequestHeaders(SettingsWith(dir, "VendorHost=shop.example.org:8443")), "Referer"),
              home);
}
