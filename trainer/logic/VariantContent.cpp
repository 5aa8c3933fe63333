#include "VariantContent.h"

#include "Ansi.h"
#include "Archive.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QHash>

QString VariantSoundName(int number) { return QString::number(number) + QStringLiteral(".mp3"); }

QStringList VariantMemberNames()
{
    QStringList names{VariantTextName, TapescriptName};
    for (int i = 1; i <= 8; ++i)
        names << VariantSoundName(i);
    return names;
}

namespace {

// Hands out the lines of the text one by one. A line ends at LF; every CR is dropped (a CR
// before LF ends the line with it, a lone CR is not text). Reading past the end throws.
class LineReader {
public:
    explicit LineReader(const QByteArray &bytes) : m_bytes(bytes) {}

    QByteArray next(const char *waitingFor)
    {
        if (m_pos >= m_bytes.size())
            throw VariantTextError(
                QStringLiteral("Файл «%1» варианта неполон: он кончается раньше строки «%2». "
                               "Вариант не загружен.")
                    .arg(VariantTextName, QLatin1String(waitingFor)));
        qsizetype end = m_bytes.indexOf('\n', m_pos);
        if (end < 0)
            end = m_bytes.size();
        QByteArray line = m_bytes.mid(m_pos, end - m_pos);
        line.replace("\r", "");
        m_pos = end + 1;
        return line;
    }

    void skip(int count, const char *waitingFor)
    {
        for (int i = 0; i < count; ++i)
            next(waitingFor);
    }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

QString ReadSection(LineReader &reader, const char *marker)
{
    QByteArray text;
    for (QByteArray line = reader.next(marker); line != marker; line = reader.next(marker))
        text += line;
    return DecodeAnsi(text);
}

} // namespace

VariantContent ParseVariantText(const QByteArray &bytes)
{
    static const char EndTask[] = "<EndTask";
    static const char EndText[] = "<EndText";
    static const char EndQuestions[] = "<EndQuestions";
    LineReader reader(bytes);
    VariantContent content;
    reader.skip(5, EndTask);
    content.Task1Wording = ReadSection(reader, EndTask);
    reader.skip(1, EndText);
    content.ReadingText = ReadSection(reader, EndText);
    reader.skip(3, EndTask);
    content.Task2Wording = ReadSection(reader, EndTask);
    reader.skip(2, EndTask);
    content.Task3Wording = ReadSection(reader, EndTask);
    reader.skip(1, EndQuestions);
    for (QByteArray line = reader.next(EndQuestions); line != EndQuestions;
         line = reader.next(EndQuestions)) {
        if (content.Task3Questions.size() >= kMaxTask3Questions)
            throw VariantTextError(
                QStringLiteral("Файл «%1» варианта содержит больше %2 строк вопросов к заданию 3: это не "
                               "текст варианта. Вариант не загружен.")
                    .arg(VariantTextName)
                    .arg(kMaxTask3Questions));
        content.Task3Questions << DecodeAnsi(line);
    }
    return content;
}

VariantContent ReadVariantTextFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw VariantTextError(QStringLiteral("Ошибка ввода-вывода: файл «%1» не найден или не открывается.")
                                   .arg(QDir::toNativeSeparators(fileName)));
    // The size is checked on what is read, not on what the file claims.
    const QByteArray bytes = file.read(kMaxVariantTextBytes + 1);
    if (bytes.size() > kMaxVariantTextBytes)
        throw VariantTextError(
            QStringLiteral("Файл «%1» варианта слишком велик (больше %2 КБ): это не текст варианта. "
                           "Вариант не загружен.")
                .arg(VariantTextName)
                .arg(kMaxVariantTextBytes / 1024));
    return ParseVariantText(bytes);
}

namespace {
// The files that loads unpacked during this program run, by folder.
QHash<QString, QStringList> &unpackedFiles()
{
    static QHash<QString, QStringList> files;
    return files;
}

QString folderKey(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}
} // namespace

VariantContent LoadVariantContent(const QString &ArchivePath, const QString &TargetDir)
{
    // What an earlier load left in this folder goes first, so nothing of it stays behind.
    DeleteUnpackedFiles(TargetDir);
    QStringList &written = unpackedFiles()[folderKey(TargetDir)];
    ExtractArchive(ArchivePath, TargetDir, ExtractLimits{}, &written);
    return ReadVariantTextFile(JoinPath(TargetDir, VariantTextName));
}

QStringList UnpackedFiles(const QString &TargetDir)
{
    return unpackedFiles().value(folderKey(TargetDir));
}

void DeleteUnpackedFiles(const QString &TargetDir)
{
    const QString key = folderKey(TargetDir);
    const QStringList names = unpackedFiles().take(key);
    for (const QString &name : names)
        QFile::remove(key + QLatin1Char('/') + name); // a link in its place goes as a link
}
