#pragma once
// The variant catalogue "Variants.ini": its readers and its tidying at exit. Values keep their
// stored form ("Variants\OGE\Pack0\0.ovfp"); StoredToNativePath turns them into paths.
#include <QString>
#include <QStringList>

#include <optional>

// The catalogue's lines as text (Windows-1251), the last one included; a CR before LF is not
// part of a line. A missing file gives no lines.
QStringList ReadCatalogueLines(const QString &fileName);

// The variant entries in file order: for every line holding "=Variants\", the part of the line
// before its first "=", unchanged.
QStringList CatalogueVariantKeys(const QString &fileName);

// The pack sections in file order: every line holding "[OrvikOGEVarPack" without its first and
// last character.
QStringList CataloguePackSections(const QString &fileName);

// The stored archive path of a variant: its value in the first of the sections (in the order
// given) that holds the key; nothing when none does.
std::optional<QString> FindVariantArchive(const QString &catalogueFile, const QStringList &lstPack,
                                          const QString &key);

// Rewrites the catalogue with every run of empty lines cut to one, through a fresh temporary
// file in the same folder renamed over it (a file or link named "Variants2.ini" is never
// used). A line of blanks is not empty. A missing catalogue, or one that is a link, is left
// alone.
void CompactCatalogue(const QString &fileName);
