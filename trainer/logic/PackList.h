#pragma once
// The pack list answer of the vendor's server and the pack store's names built from it.
#include <QString>
#include <QStringList>

#include <optional>

// Longest piece taken as a pack number: folder names stay short.
inline constexpr int MaxPackNumberDigits = 18;

// Most packs one answer may list: far above any account's real list. A longer list is refused
// as a whole (the download step says so), so that a wrong answer cannot keep the loading
// window busy for hours.
inline constexpr int MaxPacksPerList = 200;

// The pack numbers of an answer, as text and in list order: the text between "<list>" and the
// first ",</list>" after it, split at commas. Only a piece made of ASCII digits 0-9 (at most
// MaxPackNumberDigits of them) is a pack number, so "07" and "7" are two packs; any other
// piece (empty, blanks, signs, letters, separators) is skipped, and so is a number already
// listed (the first stays in its place). Nothing when the answer holds no "<list>"; an empty
// list when no ",</list>" follows it.
std::optional<QStringList> ParsePackList(const QString &answer);

// True for a text that ParsePackList takes as a pack number.
bool IsPackNumber(const QString &piece);
