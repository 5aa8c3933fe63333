#include "Catalogue.h"

void CompactCatalogue(const QString &) {}
