// The request header fields of the vendor's server from the settings file.
#include "NetSettings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
// These tests write a settings file, read one value back through the settings functions and
// compare it with the expected text. Bad input is treated differently by the two: a home page with
// a control byte is dropped for the default, while a mail address has such bytes turned into a
// blank. Each row rewrites the same file in a scratch folder, so rows do not depend on each other.
QByteArray Referer(const QList<net::Header> &headers)
{
    for (const net::Header &h : headers)
        if (h.first == "Referer")
            return h.second;
    // A word that is no address keeps a missing field apart from one that is present but empty.
    return "none";
}
} // namespace

// The Referer is the vendor's home page as the about box opens it: a web address, else the
// vendor's own; a setting never puts a line break or a NUL into a request.
TEST(VendorSettings, RefererIsTheHomePageAndStaysOnOneLine)
{
    ScratchEnvironment env;
    const QString file = env.root() + QStringLiteral("/setting.ini");
    const struct {
        const char *what;
        QByteArray setting;
        QByteArray referer;
    } cases[] = {
        {"none", "", "https://www.orvik-soft.ru/"},
        {"web address", "SiteUrl=https://www.example.org/oge/\r\n", "https://www.example.org/oge/"},
        {"another vendor host", "VendorHost=127.0.0.1:8443\r\n", "https://127.0.0.1:8443/"},
        {"lone CR", "SiteUrl=https://a.example/\rX-Evil: 1\r\n", "https://www.orvik-soft.ru/"},
        {"NUL", QByteArray("SiteUrl=https://a.example/\0x\r\n", 31), "https://www.orvik-soft.ru/"},
        {"control byte", "SiteUrl=https://a.example/\x01\r\n", "https://www.orvik-soft.ru/"},
        {"not a web address", "SiteUrl=file:///etc/passwd\r\n", "https://www.orvik-soft.ru/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(file, "[install]\r\n" + c.setting);
        const QList<net::Header> headers = VendorRequestHeaders(file);
        EXPECT_EQ(Referer(headers), c.referer);
        // The check covers names and values of all fields, because a line break in any one of them
        // would split the request, not just one in the Referer.
        for (const net::Header &h : headers)
            for (const char ch : h.first + h.second)
                EXPECT_TRUE(ch != '\r' && ch != '\n' && ch != '\0') << h.first.constData();
    }
}

TEST(VendorSettings, SupportMailIsOneCleanLine)
{
    ScratchEnvironment env;
    const QString file = env.root() + QStringLiteral("/setting.ini");
    // Blanks at the ends are trimmed, and a value with nothing left falls back to the default.
    // Inside the value, the pair NUL and 0x01 becomes a single blank, giving "a@ b.org". That
    // literal is split because b is a hex digit and would otherwise be taken into the \x01 escape.
    const struct {
        const char *what;
        QByteArray setting;
        QString mail;
    } cases[] = {
        {"none", "", QStringLiteral("support@orvik-soft.ru")},
        {"set", "SupportMail= help@example.org \r\n", QStringLiteral("help@example.org")},
        {"blanks only", "SupportMail=  \r\n", QStringLiteral("support@orvik-soft.ru")},
        {"lone CR", "SupportMail=a@b.org\rX\r\n", QStringLiteral("a@b.org X")},
        {"NUL and control bytes", QByteArray("SupportMail=a@\0\x01" "b.org\r\n", 23), QStringLiteral("a@ b.org")},
        {"control bytes only", "SupportMail=\x01\x02\r\n", QStringLiteral("support@orvik-soft.ru")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(file, "[install]\r\n" + c.setting);
        EXPECT_EQ(VendorSupportMail(file), c.mail);
    }
}
