#include "Tolmira.h"

#include "Ansi.h"
#include "FilesReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <vector>

namespace {

constexpr qsizetype kMaxValueLength = 2047;

enum class Encoding { Ansi, Utf8, Utf16 };

// One line of the file: its text, and for a line that no write has touched its bytes and its
// own line end as they stand in the file, so they are written back exactly.
struct IniLine {
    QString text;
    QByteArray raw;        // bytes without the line end; empty for a changed or new line
    QByteArray ending;     // "\r\n", "\n" or nothing (last line); empty for a changed line
    bool original = false; // raw and ending are valid
};

struct IniDocument {
    std::vector<IniLine> lines;
    QByteArray lineEnd = "\r\n";
    bool endsWithLineEnd = true;
    Encoding encoding = Encoding::Ansi; // UTF-8 and UTF-16 LE files start with their byte-order mark
};

QString decodeBytes(const QByteArray &bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return QString::fromUtf8(bytes);
    case Encoding::Utf16: {
        auto decoder = QStringDecoder(QStringDecoder::Utf16LE);
        return decoder(bytes);
    }
    case Encoding::Ansi: break;
    }
    return DecodeAnsi(bytes);
}

QByteArray encodeText(const QString &text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return text.toUtf8();
    case Encoding::Utf16: {
        QByteArray out;
        for (QChar c : text) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
        return out;
    }
    case Encoding::Ansi: break;
    }
    return EncodeAnsi(text);
}

bool readDocument(const QString &fileName, IniDocument &doc)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = file.readAll();
    QByteArray bom;
    if (data.startsWith("\xFF\xFE")) {
        doc.encoding = Encoding::Utf16;
        bom = data.left(2);
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        doc.encoding = Encoding::Utf8;
        bom = data.left(3);
    }
    data.remove(0, bom.size());
    if (data.isEmpty())
        return true;

    if (doc.encoding == Encoding::Utf16) {
        // Two bytes per character: lines are cut in the text; they go back as written.
        const QString text = decodeBytes(data, doc.encoding);
        if (!text.contains(QLatin1String("\r\n")) && text.contains(QLatin1Char('\n')))
            doc.lineEnd = "\n";
        doc.endsWithLineEnd = text.endsWith(QLatin1Char('\n'));
        const QStringList parts = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i == parts.size() - 1 && doc.endsWithLineEnd)
                break;
            QString line = parts[i];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            doc.lines.push_back(IniLine{line, {}, {}, false});
        }
        return true;
    }

    if (!data.contains("\r\n") && data.contains('\n'))
        doc.lineEnd = "\n";
    doc.endsWithLineEnd = data.endsWith('\n');
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype lf = data.indexOf('\n', pos);
        IniLine line;
        line.original = true;
        if (lf < 0) {
            line.raw = data.mid(pos);
            pos = data.size();
        } else {
            line.raw = data.mid(pos, lf - pos);
            line.ending = "\n";
            pos = lf + 1;
        }
        if (line.raw.endsWith('\r') && !line.ending.isEmpty()) {
            line.raw.chop(1);
            line.ending = "\r\n";
        }
        line.text = decodeBytes(line.raw, doc.encoding);
        doc.lines.push_back(std::move(line));
    }
    return true;
}

// Section name of a line "[name]", or a null string.
QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    QString name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
    name = name.trimmed();
    return name.isNull() ? QStringLiteral("") : name;
}

bool keyOfLine(const QString &line, QString &key, QString &value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a.trimmed(), b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Index range [first, end) of the body of the first section named sect; first = -1 when absent.
void findSection(const IniDocument &doc, const QString &sect, qsizetype &first, qsizetype &end)
{
    first = -1;
    end = -1;
    for (qsizetype i = 0; i < qsizetype(doc.lines.size()); ++i) {
        const QString name = sectionName(doc.lines[i].text);
        if (name.isNull())
            continue;
        if (first >= 0) {
            end = i;
            return;
        }
        if (sameName(name, sect))
            first = i + 1;
    }
    if (first >= 0)
        end = qsizetype(doc.lines.size());
}

qsizetype findKey(const IniDocument &doc, qsizetype first, qsizetype end, const QString &key,
                  QString *value)
{
    for (qsizetype i = first; i < end; ++i) {
        QString k, v;
        if (keyOfLine(doc.lines[i].text, k, v) && sameName(k, key)) {
            if (value)
                *value = v;
            return i;
        }
    }
    return -1;
}

// A line that a write sets or adds.
IniLine changedLine(const QString &text) { return IniLine{text, {}, {}, false}; }

bool writeDocument(const QString &fileName, const IniDocument &doc)
{
    QByteArray data;
    if (doc.encoding == Encoding::Utf16)
        data.append("\xFF\xFE", 2);
    else if (doc.encoding == Encoding::Utf8)
        data.append("\xEF\xBB\xBF", 3);
    const QByteArray lineEnd = encodeText(QString::fromLatin1(doc.lineEnd), doc.encoding);
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const IniLine &line = doc.lines[i];
        const bool last = i + 1 == doc.lines.size();
        if (line.original) {
            data.append(line.raw);
            // The old last line gets a line end when lines now follow it.
            data.append(line.ending.isEmpty() && (!last || doc.endsWithLineEnd) ? lineEnd : line.ending);
            continue;
        }
        data.append(encodeText(line.text, doc.encoding));
        if (!last || doc.endsWithLineEnd)
            data.append(lineEnd);
    }
    // A fresh file renamed over the old one; in place only where the folder forbids that.
    return ReplaceFileContents(fileName, data, ReplaceMode::RenameOrInPlace);
}

// Line breaks would start new lines of the file: each becomes a blank.
QString singleLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A value in a pair of double or single quotes is read without them.
QString unquoted(const QString &value)
{
    if (value.size() >= 2 && value.front() == value.back()
        && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString IniReadString(const QString &FileName, const QString &Sect, const QString &Idnt,
                      const QString &Def)
{
    IniDocument doc;
    if (!readDocument(FileName, doc))
        return Def;
    qsizetype first, end;
    findSection(doc, Sect, first, end);
    if (first < 0)
        return Def;
    QString value;
    if (findKey(doc, first, end, Idnt, &value) < 0)
        return Def;
    return unquoted(value).left(kMaxValueLength);
}

bool ParseIniInteger(const QString &text, int &value)
{
    bool ok = false;
    if (text.size() > 2 && (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X")))) {
        const QString digits = text.mid(2);
        for (QChar c : digits)
            if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F)
                return false;
        const qulonglong v = digits.toULongLong(&ok, 16);
        if (!ok || v > 0xFFFFFFFFull)
            return false;
        value = static_cast<int>(static_cast<quint32>(v));
        return true;
    }
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-')) && text.size() > 1;
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return false;
    value = v;
    return true;
}

int IniReadInteger(const QString &FileName, const QString &Sect, const QString &Idnt, int Def)
{
    int value = Def;
    if (!ParseIniInteger(IniReadString(FileName, Sect, Idnt, QString()), value))
        return Def;
    return value;
}

bool IniWriteStringChecked(const QString &FileName, const QString &Sect, const QString &Idnt,
                           const QString &Value)
{
    IniDocument doc;
    // A link standing at the name is replaced by a new file; what it points to is not read
    // into it (that could be any file of the machine).
    const QFileInfo info(FileName);
    if (info.exists() && !info.isSymLink() && !readDocument(FileName, doc))
        return false;
    const QString sect = singleLine(Sect);
    const QString idnt = singleLine(Idnt);
    const QString value = singleLine(Value);
    const QString line = idnt.trimmed() + QLatin1Char('=') + value;
    qsizetype first, end;
    findSection(doc, sect, first, end);
    if (first < 0) {
        doc.lines.push_back(changedLine(QLatin1Char('[') + sect.trimmed() + QLatin1Char(']')));
        doc.lines.push_back(changedLine(line));
        doc.endsWithLineEnd = true;
        return writeDocument(FileName, doc);
    }
    QString oldValue;
    const qsizetype at = findKey(doc, first, end, idnt, &oldValue);
    if (at >= 0) {
        QString key, ignored;
        keyOfLine(doc.lines[at].text, key, ignored);
        const QByteArray ending = doc.lines[at].ending;
        const bool original = doc.lines[at].original;
        doc.lines[at] = changedLine(key + QLatin1Char('=') + value);
        // The changed line keeps its own line end.
        if (original && !ending.isEmpty()) {
            doc.lines[at].raw = encodeText(doc.lines[at].text, doc.encoding);
            doc.lines[at].ending = ending;
            doc.lines[at].original = true;
        }
        return writeDocument(FileName, doc);
    }
    // New key: after the last non-blank line of the section.
    qsizetype insertAt = end;
    while (insertAt > first && doc.lines[insertAt - 1].text.trimmed().isEmpty())
        --insertAt;
    doc.lines.insert(doc.lines.begin() + insertAt, changedLine(line));
    if (insertAt == qsizetype(doc.lines.size()) - 1)
        doc.endsWithLineEnd = true;
    return writeDocument(FileName, doc);
}

void IniWriteString(const QString &FileName, const QString &Sect, const QString &Idnt,
                    const QString &Value)
{
    IniWriteStringChecked(FileName, Sect, Idnt, Value);
}
