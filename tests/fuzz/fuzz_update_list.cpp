// The update list (UpdateListBuild): a build number is exactly the decimal text of line 2.
#include "FuzzSupport.h"
#include "UpdateList.h"

// Checks an accepted build number against its source line in two ways, by parsing the line again
// and by looking at each character; input that yields no build passes after the newline check
// alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content = fuzz::Bytes(data, size);
    const QByteArray line2 = UpdateListLine2(content);
    FUZZ_CHECK(!line2.contains('\n'), QString::fromLatin1(line2.toHex()));
    const std::optional<int> build = UpdateListBuild(content);
    if (!build)
        return 0;
    bool ok = false;
    const int again = line2.toInt(&ok, 10);
    FUZZ_CHECK(ok && again == *build, QString::fromLatin1(line2.toHex()));
    // toInt skips surrounding whitespace, so " 12" would pass the comparison above; this loop
    // rejects it, allowing a sign only at index 0, as in "-12".
    for (qsizetype i = 0; i < line2.size(); ++i) {
        const char c = line2[i];
        const bool sign = i == 0 && (c == '+' || c == '-');
        FUZZ_CHECK(sign || (c >= '0' && c <= '9'), QString::fromLatin1(line2.toHex()));
    }
    return 0;
}
