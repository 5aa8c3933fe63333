// The tapescript reader (ReadRtfInto): any bytes give a document.
#include "FuzzSupport.h"
#include "RtfReader.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument document;
    ReadRtfInto(fuzz::Bytes(data, size), &document);
    // The document must be whole enough to be laid out and read back.
    (void)document.toPlainText();
    (void)document.size();
    return 0;
}
