/*
 * Cuts the list out of a server answer and keeps its digit pieces, with a set beside the result so
 * that repeats drop out and the order stays.
 */
#include "PackList.h"

#include <QSet>

bool IsPackNumber(const QString &piece)
{
    if (piece.isEmpty() || piece.size() > MaxPackNumberDigits)
        return false;
    for (const QChar c : piece)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

std::optional<QStringList> ParsePackList(const QString &answer)
{
    static const QString Open = QStringLiteral("<list>");
    static const QString Close = QStringLiteral(",</list>");
    const qsizetype open = answer.indexOf(Open);
    if (open < 0)
        return std::nullopt;
    const qsizetype from = open + Open.size();
    // The mark holds the last comma, so "<list>7,07,7,</list>" gives "7", "07", while
    // "<list></list>" gives an empty list.
    const qsizetype close = answer.indexOf(Close, from);
    QStringList packs;
    if (close < 0)
        return packs;
    QSet<QString> seen;
    for (const QString &piece : answer.mid(from, close - from).split(QLatin1Char(',')))
        if (IsPackNumber(piece) && !seen.contains(piece)) {
            seen.insert(piece);
            packs << piece;
        }
    return packs;
}
