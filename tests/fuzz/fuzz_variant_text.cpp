// "VariantText.xml" (ParseVariantText): any bytes give the texts or VariantTextError, never
// more question lines than the cap.
#include "FuzzSupport.h"
#include "VariantContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const VariantContent content = ParseVariantText(fuzz::Bytes(data, size));
        FUZZ_CHECK(content.Task3Questions.size() <= kMaxTask3Questions,
                   QString::number(content.Task3Questions.size()));
    } catch (const VariantTextError &) {
    }
    return 0;
}
