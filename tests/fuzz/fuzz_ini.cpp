// The INI reader and writer (Tolmira): in a file of any content, a value written under a
// section and key reads back equal (after the documented rules: blanks around it and a pair of
// enclosing quotes are not part of a value, at most 2047 characters), also with the names in
// another case. The input's first three lines are the section, key and value (Windows-1251),
// the rest is the file's content before the write.
#include "Ansi.h"
#include "FuzzSupport.h"
#include "IniFile.h"
#include "Tolmira.h"

namespace {

// Keeps the characters a name may hold: letters, digits, blank, '.', '_', '-'.
QString NamePart(const QByteArray &bytes, const QString &fallback)
{
    QString name;
    for (const QChar c : DecodeAnsi(bytes))
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('_')
            || c == QLatin1Char('-'))
            name += c;
    name = name.trimmed();
    return name.isEmpty() ? fallback : name;
}

// A value: printable Windows-1251 characters only, on one line.
QString ValuePart(const QByteArray &bytes)
{
    QString value;
    for (const QChar c : DecodeAnsi(bytes))
        if (c.unicode() >= 0x20 && c != QChar(QChar::ReplacementCharacter) && c.unicode() != 0x7F)
            value += c;
    return value;
}

// What a read gives for the value written.
QString ReadForm(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.front() == value.back()
        && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value.left(2047);
}

QByteArray TakeLine(QByteArray &rest)
{
    const qsizetype lf = rest.indexOf('\n');
    const QByteArray line = lf < 0 ? rest : rest.left(lf);
    rest = lf < 0 ? QByteArray() : rest.mid(lf + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = fuzz::Bytes(data, size);
    const QString sect = NamePart(TakeLine(rest), QStringLiteral("options"));
    const QString key = NamePart(TakeLine(rest), QStringLiteral("Music"));
    const QString value = ValuePart(TakeLine(rest));
    const QString file = fuzz::FreshFolder() + QStringLiteral("/setting.ini");
    fuzz::WriteFile(file, rest);

    // The readers on the file as it came.
    const std::string path = file.toStdString();
    (void)ini::ReadString(path, sect.toStdString(), key.toStdString(), "");
    (void)ini::ReadInteger(path, sect.toStdString(), key.toStdString(), 0);
    int number = 0;
    (void)ParseIniInteger(IniReadString(file, sect, key, QString()), number);

    const QString detail = QStringLiteral("[%1] %2=%3").arg(sect, key, value);
    FUZZ_CHECK(IniWriteStringChecked(file, sect, key, value), detail);
    const QString expected = ReadForm(value);
    const QString missing = QStringLiteral("\x01missing");
    const QString read = IniReadString(file, sect, key, missing);
    FUZZ_CHECK(read == expected, detail + QStringLiteral(" read ") + read);
    // The names in another case (where changing the case keeps them the same name).
    const QString otherSect = sect.toUpper();
    const QString otherKey = key.toLower();
    if (QString::compare(otherSect, sect, Qt::CaseInsensitive) == 0
        && QString::compare(otherKey, key, Qt::CaseInsensitive) == 0)
        FUZZ_CHECK(IniReadString(file, otherSect, otherKey, missing) == expected, detail);
    FUZZ_CHECK(ini::ReadString(path, sect.toStdString(), key.toStdString(), "") == expected.toStdString(),
               detail);
    return 0;
}
