// The pack list answer (ParsePackList): only ASCII digits are a pack number.
#include "FuzzSupport.h"
#include "PackList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString answer = QString::fromUtf8(fuzz::Bytes(data, size));
    const std::optional<QStringList> packs = ParsePackList(answer);
    if (!packs)
        return 0;
    for (const QString &pack : *packs) {
        FUZZ_CHECK(!pack.isEmpty() && pack.size() <= MaxPackNumberDigits, pack);
        for (const QChar c : pack)
            FUZZ_CHECK(c >= QLatin1Char('0') && c <= QLatin1Char('9'), pack);
        FUZZ_CHECK(IsPackNumber(pack), pack);
    }
    return 0;
}
