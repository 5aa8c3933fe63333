#pragma once
// Registry values and special folders for the uninstaller (the INI functions are in Tolmira.h).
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
namespace csidl {
constexpr int Desktop = 0x0000;
constexpr int Programs = 0x0002;
constexpr int Personal = 0x0005;
constexpr int Startup = 0x0007;
constexpr int DesktopDirectory = 0x0010;
constexpr int AppData = 0x001A;
constexpr int LocalAppData = 0x001C;
constexpr int CommonAppData = 0x0023;
constexpr int Windows = 0x0024;
constexpr int System = 0x0025;
constexpr int ProgramFiles = 0x0026;
} // namespace csidl

// The folder's path without a trailing separator; empty for an identifier we do not know.
QString GetSpecialFolderPath(int folder);
