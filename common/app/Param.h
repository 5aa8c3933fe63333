#pragma once
// Registry values and special folders for the uninstaller (the INI functions are in Tolmira.h).
#include "Folders.h"
#include "Registry.h"

#include <QString>

// True for the five root names (compared with regard to case); `hive` receives the root.
bool RootKey(const QString &St, registry::Hive *hive = nullptr);
// The string value `Parametr` of key `Path` below root `Root`; empty when it does not exist.
// A bad root name or a key that cannot be opened shows its error dialog and returns empty.
// A value that exists but is no string raises OrvikError.
QString RegReadKeyString(const QString &Root, const QString &Path, const QString &Parametr);
// Writes `Znacheniye` as the string value `Parametr`, creating the key when missing.
void RegWriteKeyString(const QString &Root, const QString &Path, const QString &Parametr,
                       const QString &Znacheniye);

// Shell folder identifiers (CSIDL numbering) that the programs use.
namespace csidl = folders::csidl;

// The folder's path without a trailing separator; empty for an identifier we do not know.
QString GetSpecialFolderPath(int folder);
