#pragma once
// INI files with the Windows private-profile rules, exported by the shared library Tolmira.
//  - sections and keys are matched without regard to case; the first match wins;
//  - values are read back without surrounding blanks and without a pair of enclosing double or
//    single quotes, cut at 2047 characters;
//  - a write creates the file, the section (at the end of the file) and the key (at the end
//    of its section), and replaces an existing value in place; every other line keeps its
//    bytes exactly; a line break in a name or value becomes a blank, so no line is added;
//  - files are single-byte Windows-1251 text; a file that starts with a UTF-16 or UTF-8
//    byte-order mark keeps it, and lines written into it take its encoding;
//  - a write goes to a fresh file renamed over the old one (a link planted at the name is
//    replaced, never written through, and its target is not read into the new file); where
//    the folder cannot take a new file, an existing plain file is rewritten in place;
//  - reading never creates anything; a failed write is ignored and never ends the program.
#include "TolmiraExport.h"

#include <QString>

TOLMIRA_API QString IniReadString(const QString &FileName, const QString &Sect, const QString &Idnt,
                                  const QString &Def);
TOLMIRA_API int IniReadInteger(const QString &FileName, const QString &Sect, const QString &Idnt,
                               int Def);
TOLMIRA_API void IniWriteString(const QString &FileName, const QString &Sect, const QString &Idnt,
                                const QString &Value);
// As IniWriteString, and tells whether the file was written (for callers that care).
TOLMIRA_API bool IniWriteStringChecked(const QString &FileName, const QString &Sect,
                                       const QString &Idnt, const QString &Value);
// Integer text rule shared with the readers: decimal with optional sign, or 0x-hexadecimal.
TOLMIRA_API bool ParseIniInteger(const QString &text, int &value);
