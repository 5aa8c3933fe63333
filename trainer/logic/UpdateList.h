#pragma once
// The vendor's update list: line 1 is ignored, line 2 holds the build number of the newest
// program as a decimal integer, further lines are ignored.
#include <QByteArray>

#include <optional>

// Line 2 of the list (lines end with CR LF or LF; empty when the list has fewer lines), as it
// was read: the bytes without the line end.
QByteArray UpdateListLine2(const QByteArray &content);

// Line 2 as a decimal integer: an optional sign and digits only, within the range of int.
// Nothing when the line is missing, empty, has blanks or other characters, or is out of range.
std::optional<int> UpdateListBuild(const QByteArray &content);
