// Protection of a secret for this machine and the stored form's reading rules, the same table
// against each system's back end (OpenSSL with the machine's identity; the system's DPAPI).
#include "PlatformTest.h"
#include "Protect.h"
#include "StoredSecret.h"

#include <gtest/gtest.h>

// Seals secrets and opens them again, then tests the text layer above: Base64 and the stored form.
// Sealed bytes are judged by round trip and by the absence of the plain text, never against fixed
// bytes, so each back end may have its own layout. Bad input ends differently by layer:
// UnprotectForMachine throws, DecodeBase64 gives no value and ReadStoredSecret gives an empty
// secret.
TEST(ProtectTable, SecretsRoundTripAndDoNotShow)
{
    // The explicit length 8 keeps the zero byte and what follows it; without it the string would
    // end at "nul".
    const std::string secrets[] = {"", "secret", "пароль Пр0кси", std::string("nul\0byte", 8),
                                   std::string(4096, 'x')};
    for (const std::string &secret : secrets) {
        const std::string sealed = protect::ProtectForMachine(secret);
        // An empty string is found at position 0 of any text, so the search would fail for it.
        if (secret.size() > 3) {
            EXPECT_EQ(sealed.find(secret), std::string::npos) << secret.size();
        }
        EXPECT_EQ(protect::UnprotectForMachine(sealed), secret) << secret.size();
    }
}

TEST(ProtectTable, ChangedOrForeignBytesAreRefused)
{
    const std::string sealed = protect::ProtectForMachine("пароль Пр0кси");
    for (size_t i : {sealed.size() / 2, sealed.size() - 1}) {
        // Wine's DPAPI refuses a changed last byte (its signature) but unprotects a blob with a
        // changed byte in the middle; Windows refuses both.
        if (platformtest::UnderWine() && i != sealed.size() - 1)
            continue;
        std::string changed = sealed;
        // Flipping one bit changes the byte whatever it was and keeps the length.
        changed[i] = char(changed[i] ^ 0x01);
        EXPECT_THROW(protect::UnprotectForMachine(changed), protect::ProtectError) << i;
    }
    EXPECT_THROW(protect::UnprotectForMachine(""), protect::ProtectError);
    EXPECT_THROW(protect::UnprotectForMachine("secret"), protect::ProtectError);
}

TEST(ProtectTable, Base64)
{
    // The last vector covers a zero byte and the "/" of the standard alphabet.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xFF\xFE\x00?", 4), "//4APw=="},
    };
    for (const auto &[plain, text] : vectors) {
        EXPECT_EQ(protect::EncodeBase64(plain), text);
        EXPECT_EQ(protect::DecodeBase64(text), plain) << text;
    }
    EXPECT_EQ(protect::DecodeBase64("Zm9vYg"), "foob") << "padding may be left out";
    // Blanks and line breaks are not skipped, and a lone "Z" holds 6 bits, too few for a byte.
    for (const char *bad : {"Zm9v Yg==", "Zm9vYg==\n", "Z", "Zm9vY===", "Zg=a", "Zm9v!", "=Zm9"})
        EXPECT_FALSE(protect::DecodeBase64(bad).has_value()) << bad;
}

TEST(ProtectTable, StoredFormReadingRules)
{
    const std::string password = "Секрет-пароль №1";
    const std::string stored = protect::StoreSecret(password);
    EXPECT_EQ(stored.find('\n'), std::string::npos);
    // value() throws if the stored text is not valid Base64, so this checks that as well.
    EXPECT_EQ(protect::DecodeBase64(stored).value().find(password), std::string::npos);

    struct Case {
        const char *name;
        std::string value;
        std::string secret;
    };
    // Valid Base64 that does not unprotect is taken as the secret itself: "c2VjcmV0" decodes to
    // "secret", which is no sealed blob, so "secret" comes back.
    const Case cases[] = {
        {"protected form", stored, password},
        {"empty value", "", ""},
        {"earlier form: plain Base64 of the UTF-8 text", protect::EncodeBase64(password), password},
        {"earlier form, Latin", "c2VjcmV0", "secret"},
        {"no valid Base64", "not base64!", ""},
        {"no valid Base64, Cyrillic", "пароль", ""},
        {"a line break", "c2VjcmV0\n", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(protect::ReadStoredSecret(c.value), c.secret) << c.name;
    // An empty secret is stored as an empty value and not sealed, which matches the "empty value"
    // case above.
    EXPECT_EQ(protect::StoreSecret(""), "");
}
