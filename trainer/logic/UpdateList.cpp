/*
 * Cuts the second line out of the raw bytes, then parses it digit by digit, so nothing but a sign
 * and digits passes.
 */
#include "UpdateList.h"

#include <limits>

QByteArray UpdateListLine2(const QByteArray &content)
{
    const qsizetype end1 = content.indexOf('\n');
    if (end1 < 0)
        return {};
    qsizetype end2 = content.indexOf('\n', end1 + 1);
    // Without a second LF the line runs to the end of the content.
    if (end2 < 0)
        end2 = content.size();
    QByteArray line = content.mid(end1 + 1, end2 - end1 - 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

std::optional<int> UpdateListBuild(const QByteArray &content)
{
    const QByteArray line = UpdateListLine2(content);
    qsizetype i = 0;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    if (i == line.size())
        return std::nullopt;
    long long value = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // One above the int maximum passes here because -2147483648 is valid; leaving at once also
        // keeps a long run of digits from overflowing the long long.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}
