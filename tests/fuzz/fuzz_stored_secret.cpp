// The stored secret (ReadStoredSecret, the Base64 rules, UnprotectForMachine): any stored text
// reads as a secret or as empty; Base64 text decodes to bytes that encode back to the same
// text, and a secret stored reads back equal.
#include "FuzzSupport.h"
#include "Protect.h"
#include "StoredSecret.h"

#include <QDir>

#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A machine identity of the run's own, so that protection works everywhere.
    const QString idFile = fuzz::FreshFolder() + QStringLiteral("/../machine-id");
    fuzz::WriteFile(idFile, "0123456789abcdef0123456789abcdef\n");
    qputenv("ORVIK_MACHINE_ID_FILE", QDir::cleanPath(idFile).toLocal8Bit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    (void)protect::ReadStoredSecret(input);

    if (const std::optional<std::string> decoded = protect::DecodeBase64(input)) {
        // The same bytes again from their own encoding, which is as long as the text without
        // its padding (unused low bits of the last character may differ).
        std::string again = protect::EncodeBase64(*decoded);
        FUZZ_CHECK(protect::DecodeBase64(again) == decoded, QString::fromStdString(input));
        std::string unpadded = input;
        while (!unpadded.empty() && unpadded.back() == '=')
            unpadded.pop_back();
        while (!again.empty() && again.back() == '=')
            again.pop_back();
        FUZZ_CHECK(again.size() == unpadded.size(), QString::fromStdString(input));
    }
    FUZZ_CHECK(protect::DecodeBase64(protect::EncodeBase64(input)) == input, QString());
    try {
        (void)protect::UnprotectForMachine(input);
    } catch (const protect::ProtectError &) {
    }
    if (!input.empty())
        FUZZ_CHECK(protect::ReadStoredSecret(protect::StoreSecret(input)) == input, QString());
    return 0;
}
