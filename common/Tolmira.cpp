/*
 * Reads and changes single keys in INI files. Each call loads the whole file into an IniDocument,
 * finds the section and then looks for the key within its range of lines; nothing is kept between
 * calls. A write alters or adds lines in that document and saves all of it through a temporary
 * file, so a failed save leaves the old file in place. Where a section or key occurs twice, reads
 * and writes both use the first one. Names match without regard to case or surrounding spaces.
 */
#include "Tolmira.h"

#include "Ansi.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <vector>

namespace {

constexpr qsizetype kMaxValueLength = 2047;

// One line of the file without its line end. Windows-1251 decodes every byte, so lines that a
// write does not touch are stored again byte for byte.
struct IniLine {
    QString text;
};

// The defaults describe a file that is missing or empty: a write then gives it CRLF line ends, one
// after the last line too, and no byte-order mark.
struct IniDocument {
    std::vector<IniLine> lines;
    QByteArray lineEnd = "\r\n";
    bool endsWithLineEnd = true;
    bool wide = false; // UTF-16 LE with byte-order mark
};

bool readDocument(const QString &fileName, IniDocument &doc)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = file.readAll();
    QString text;
    if (data.startsWith("\xFF\xFE")) {
        doc.wide = true;
        auto decoder = QStringDecoder(QStringDecoder::Utf16LE);
        text = decoder(data.mid(2));
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(data.mid(3));
    } else {
        text = DecodeAnsi(data);
    }
    // Splitting an empty text would give one empty piece, and the document would gain a blank
    // line.
    if (text.isEmpty())
        return true;
    // One CRLF anywhere selects CRLF for the whole file; "\n" is kept only when no CRLF occurs.
    if (!text.contains(QLatin1String("\r\n")) && text.contains(QLatin1Char('\n')))
        doc.lineEnd = "\n";
    doc.endsWithLineEnd = text.endsWith(QLatin1Char('\n'));
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece; the loop drops the last and cuts
    // the "\r", leaving two lines.
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i == parts.size() - 1 && doc.endsWithLineEnd)
            break; // the empty piece after the last line end
        QString line = parts[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        doc.lines.push_back(IniLine{line});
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
    // For "[Main]" the bracket is at 5, so 4 characters are taken from position 1. "[Main" without
    // a bracket gives the same name.
    QString name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
    name = name.trimmed();
    // Null means "no header", so "[]" must give an empty but non-null name; otherwise it would not
    // end the section before it.
    return name.isNull() ? QStringLiteral("") : name;
}

bool keyOfLine(const QString &line, QString &key, QString &value)
{
    // The first "=" divides the line: "a=b=c" has the key "a" and the value "b=c". A line ";x=1"
    // has the key ";x" and so does not match "x".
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
        // The next header ends the body, even one with the same name. For "[A]", "x=1", "[B]" a
        // search for A gives first = 1 and end = 2; a section with no lines gives first == end.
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

QByteArray encodeLine(const IniDocument &doc, const QString &text)
{
    if (doc.wide) {
        QByteArray out;
        // Low byte first, as UTF-16 LE needs: U+041F is stored as 1F 04.
        for (QChar c : text) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
        return out;
    }
    return EncodeAnsi(text);
}

bool writeDocument(const QString &fileName, const IniDocument &doc)
{
    QByteArray data;
    if (doc.wide)
        data.append("\xFF\xFE", 2);
    QByteArray lineEnd = doc.lineEnd;
    if (doc.wide) {
        QByteArray wideEnd;
        for (char c : doc.lineEnd) {
            wideEnd.append(c);
            wideEnd.append('\0');
        }
        lineEnd = wideEnd;
    }
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        data.append(encodeLine(doc, doc.lines[i].text));
        if (i + 1 < doc.lines.size() || doc.endsWithLineEnd)
            data.append(lineEnd);
    }
    // QSaveFile replaces the target only in commit(), so the earlier returns leave the old file
    // untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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
    // Only reading cuts a long value; writing stores it in full.
    return value.left(kMaxValueLength);
}

bool ParseIniInteger(const QString &text, int &value)
{
    bool ok = false;
    // A bare "0x" is too short for this branch and fails in the decimal check at the "x".
    if (text.size() > 2 && (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X")))) {
        // The digits are checked one by one because toULongLong would also take spaces or a second
        // "0x".
        const QString digits = text.mid(2);
        for (QChar c : digits)
            if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F)
                return false;
        const qulonglong v = digits.toULongLong(&ok, 16);
        if (!ok || v > 0xFFFFFFFFull)
            return false;
        // The 32 bits are kept as they are, so 0xFFFFFFFF gives -1.
        value = static_cast<int>(static_cast<quint32>(v));
        return true;
    }
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A sign counts only in first place with something after it: "-5" passes, "-" and "5-"
        // fail.
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-')) && text.size() > 1;
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    // The characters are fine by now, so this fails only for a number outside int, such as
    // 2147483648.
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return false;
    value = v;
    return true;
}

int IniReadInteger(const QString &FileName, const QString &Sect, const QString &Idnt, int Def)
{
    int value = Def;
    // A missing file, section or key gives an empty string, which the parser rejects, so these
    // cases end in `Def` too.
    if (!ParseIniInteger(IniReadString(FileName, Sect, Idnt, QString()), value))
        return Def;
    return value;
}

bool IniWriteStringChecked(const QString &FileName, const QString &Sect, const QString &Idnt,
                           const QString &Value)
{
    IniDocument doc;
    // A file that exists but cannot be read stops the write; going on would replace it with a
    // document holding just the new key.
    if (QFileInfo::exists(FileName) && !readDocument(FileName, doc))
        return false;
    const QString line = Idnt.trimmed() + QLatin1Char('=') + Value;
    qsizetype first, end;
    findSection(doc, Sect, first, end);
    if (first < 0) {
        doc.lines.push_back(IniLine{QLatin1Char('[') + Sect.trimmed() + QLatin1Char(']')});
        doc.lines.push_back(IniLine{line});
        doc.endsWithLineEnd = true;
        return writeDocument(FileName, doc);
    }
    QString oldValue;
    const qsizetype at = findKey(doc, first, end, Idnt, &oldValue);
    if (at >= 0) {
        QString key, ignored;
        keyOfLine(doc.lines[at].text, key, ignored);
        // The key keeps its spelling from the file, but spaces around "=" go: "Name = old" becomes
        // "Name=new".
        doc.lines[at].text = key + QLatin1Char('=') + Value;
        return writeDocument(FileName, doc);
    }
    // New key: after the last non-blank line of the section.
    qsizetype insertAt = end;
    while (insertAt > first && doc.lines[insertAt - 1].text.trimmed().isEmpty())
        --insertAt;
    doc.lines.insert(doc.lines.begin() + insertAt, IniLine{line});
    // A key added as the last line gets a line end even if the file had none there.
    if (insertAt == qsizetype(doc.lines.size()) - 1)
        doc.endsWithLineEnd = true;
    return writeDocument(FileName, doc);
}

void IniWriteString(const QString &FileName, const QString &Sect, const QString &Idnt,
                    const QString &Value)
{
    // The result is dropped, so a caller that must know of a failed save needs
    // IniWriteStringChecked.
    IniWriteStringChecked(FileName, Sect, Idnt, Value);
}
