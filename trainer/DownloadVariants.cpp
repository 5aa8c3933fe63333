// The download step of the loading sequence.
#include "LoadingWindow.h"

void TForm5::DownloadVariants()
{
    // The pack download and installation joins here; until then a start with network access
    // goes on with the catalogue as it stands.
}
