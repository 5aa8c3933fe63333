#pragma once
// Single-byte ANSI text: Windows-1251 stands in for the system's ANSI code page.
// Exported by Tolmira, so the INI files and the catalogue readers share one code page.
#include "TolmiraExport.h"

#include <QByteArray>
#include <QString>

TOLMIRA_API QString DecodeAnsi(const QByteArray &bytes);
// Characters that Windows-1251 cannot hold become '?'.
TOLMIRA_API QByteArray EncodeAnsi(const QString &text);
