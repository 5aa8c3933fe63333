#pragma once
// The variant catalogue "Variants.ini" and the pack store.
#include <QString>

// Removes empty lines from the catalogue (run when the trainer closes).
void CompactCatalogue(const QString &fileName);
