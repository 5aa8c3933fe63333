#include "Catalogue.h"

#include "Ansi.h"
#include "FilesReplace.h"
#include "Tolmira.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Lines as bytes: split at LF, a CR before the LF dropped. `lineEnd` gets the file's line end
// ("\r\n" unless the file uses bare LF only), `endsWithLineEnd` whether the last line had one.
QList<QByteArray> SplitLines(const QByteArray &bytes, QByteArray *lineEnd = nullptr,
                             bool *endsWithLineEnd = nullptr)
{
    QList<QByteArray> lines;
    if (lineEnd)
        *lineEnd = (!bytes.contains("\r\n") && bytes.contains('\n')) ? QByteArray("\n") : QByteArray("\r\n");
    if (endsWithLineEnd)
        *endsWithLineEnd = bytes.endsWith('\n');
    if (bytes.isEmpty())
        return lines;
    lines = bytes.split('\n');
    if (bytes.endsWith('\n'))
        lines.removeLast(); // the line end of the last line starts no new line
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

QByteArray ReadAll(const QString &fileName, bool *ok = nullptr)
{
    QFile file(fileName);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

} // namespace

QStringList ReadCatalogueLines(const QString &fileName)
{
    QStringList lines;
    for (const QByteArray &line : SplitLines(ReadAll(fileName)))
        lines << DecodeAnsi(line);
    return lines;
}

QStringList CatalogueVariantKeys(const QString &fileName)
{
    QStringList keys;
    for (const QString &line : ReadCatalogueLines(fileName))
        if (line.contains(QLatin1String("=Variants\\")))
            keys << line.left(line.indexOf(QLatin1Char('=')));
    return keys;
}

QStringList CataloguePackSections(const QString &fileName)
{
    QStringList sections;
    for (const QString &line : ReadCatalogueLines(fileName))
        if (line.contains(QLatin1String("[OrvikOGEVarPack")))
            sections << line.mid(1, line.size() - 2);
    return sections;
}

std::optional<QString> FindVariantArchive(const QString &catalogueFile, const QStringList &lstPack,
                                          const QString &key)
{
    static const QString none = QStringLiteral("none");
    if (key.isEmpty())
        return std::nullopt;
    for (const QString &section : lstPack) {
        const QString value = IniReadString(catalogueFile, section, key, none);
        if (value != none)
            return value;
    }
    return std::nullopt;
}

void CompactCatalogue(const QString &fileName)
{
    // A catalogue that is a link is not ours to tidy: the file it points to could be any.
    const QFileInfo info(fileName);
    if (!info.exists() || info.isSymLink())
        return;
    bool ok = false;
    const QByteArray bytes = ReadAll(fileName, &ok);
    if (!ok)
        return;
    QByteArray lineEnd;
    bool endsWithLineEnd = false;
    const QList<QByteArray> lines = SplitLines(bytes, &lineEnd, &endsWithLineEnd);
    QByteArray out;
    bool previousEmpty = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool empty = lines[i].isEmpty();
        if (empty && previousEmpty)
            continue;
        previousEmpty = empty;
        out += lines[i];
        out += lineEnd;
    }
    if (!endsWithLineEnd && !out.isEmpty())
        out.chop(lineEnd.size());

    // The tidied copy goes to a fresh file of a random name in the same folder (created
    // exclusively, never through a link planted there) and is renamed over the catalogue, so
    // a failure loses nothing and a link standing at the catalogue is replaced, not followed.
    ReplaceFileContents(fileName, out);
}
