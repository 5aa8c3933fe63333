// Machine-bound protection of the proxy password and the reading rules of its stored value.
#include "NetSettings.h"
#include "Protect.h"
#include "TestSupportCore.h"

#include <QTemporaryDir>
#include <optional>
#include <gtest/gtest.h>

namespace {

// Points the machine identity at a file of the test's own.
class MachineId {
public:
    explicit MachineId(const QByteArray &id)
    {
        path = dir.path() + QStringLiteral("/machine-id");
        Set(id);
        m_file.emplace("ORVIK_MACHINE_ID_FILE", path);
    }
    void Set(const QByteArray &id) { WriteFileBytes(path, id + '\n'); }
    QTemporaryDir dir;
    QString path;

private:
    std::optional<EnvOverride> m_file;
};

TEST(Protect, RoundTripOnThisMachineOnly)
{
    MachineId machine("0123456789abcdef0123456789abcdef");
    const std::string secret = "пароль Пр0кси";
    const std::string sealed = protect::ProtectForMachine(secret);
    EXPECT_EQ(sealed.find(secret), std::string::npos);
    EXPECT_NE(protect::ProtectForMachine(secret), sealed) << "a fresh nonce every time";
    EXPECT_EQ(protect::UnprotectForMachine(sealed), secret);
    EXPECT_EQ(protect::UnprotectForMachine(protect::ProtectForMachine("")), "");

    // A changed byte anywhere is refused.
    for (size_t i : {size_t(0), size_t(5), sealed.size() / 2, sealed.size() - 1}) {
        std::string changed = sealed;
        changed[i] = char(changed[i] ^ 0x01);
        EXPECT_THROW(protect::UnprotectForMachine(changed), protect::ProtectError) << i;
    }
    // Another machine cannot read it.
    machine.Set("fedcba9876543210fedcba9876543210");
    EXPECT_THROW(protect::UnprotectForMachine(sealed), protect::ProtectError);
    // No machine identity: nothing can be protected.
    machine.Set("");
    EXPECT_THROW(protect::ProtectForMachine(secret), protect::ProtectUnavailable);
}

TEST(Protect, StoredPasswordReadingRules)
{
    MachineId machine("11112222333344445555666677778888");
    const QString cyrillic = QStringLiteral("Секрет-пароль №1");
    const QString stored = ProtectProxyPassword(cyrillic);
    EXPECT_FALSE(stored.contains(QLatin1Char('\n')));
    EXPECT_FALSE(stored.contains(cyrillic));
    EXPECT_FALSE(QByteArray::fromBase64(stored.toLatin1()).contains(cyrillic.toUtf8()));

    struct Case {
        const char *name;
        QString value;
        QString password;
    };
    const Case cases[] = {
        {"protected form", stored, cyrillic},
        {"empty value", QString(), QString()},
        {"earlier form: plain Base64 of the UTF-8 text", QString::fromLatin1(cyrillic.toUtf8().toBase64()), cyrillic},
        {"earlier form, Latin", QStringLiteral("c2VjcmV0"), QStringLiteral("secret")},
        {"no valid Base64", QStringLiteral("not base64!"), QString()},
        {"no valid Base64, Cyrillic", QStringLiteral("пароль"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadProxyPassword(c.value), c.password) << c.name;
    EXPECT_EQ(ProtectProxyPassword(QString()), QString());

    // Copied to another machine: it does not decrypt and is read by the earlier form's rule,
    // so the password is not revealed.
    machine.Set("99990000aaaabbbbccccddddeeeeffff");
    const QString elsewhere = ReadProxyPassword(stored);
    EXPECT_NE(elsewhere, cyrillic);
    EXPECT_EQ(elsewhere, QString::fromUtf8(QByteArray::fromBase64(stored.toLatin1())));

    // No machine identity: protection cannot run, so the sealed bytes are not taken for a
    // password of the earlier form; there is no password.
    machine.Set("");
    EXPECT_THROW(protect::UnprotectForMachine(QByteArray::fromBase64(stored.toLatin1()).toStdString()),
                 protect::ProtectUnavailable);
    EXPECT_EQ(ReadProxyPassword(stored), QString());
}

// A value protected by an earlier build on a known machine still opens: the key derivation and
// the stored layout have not changed.
TEST(Protect, ValueStoredByAnEarlierBuildStillOpens)
{
    MachineId machine("0123456789abcdef0123456789abcdef");
    const QByteArray sealed = QByteArray::fromHex(
        "01e2228e0d129d10b2ecb5d9a381f28aa9d60f6bf20669b86e268502267a81a7a42fc586fe4dd2a83c86a79b"
        "095c300e78a21e4b95");
    EXPECT_EQ(protect::UnprotectForMachine(sealed.toStdString()), "пароль Пр0кси");
    EXPECT_EQ(ReadProxyPassword(QString::fromLatin1(sealed.toBase64())), QStringLiteral("пароль Пр0кси"));
}

} // namespace
