#include "Records.h"

#include <QDir>
#include <QFileInfo>

QString RecordDateFolderName(const QDate &date)
{
    return date.toString(QStringLiteral("dd_MM_yyyy"));
}

namespace {
bool isForbiddenInFolderName(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        return true;
    switch (c.unicode()) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return false;
    }
}
} // namespace

QString SafeFolderName(const QString &typed)
{
    QString name = typed;
    for (QChar &c : name) {
        if (isForbiddenInFolderName(c))
            c = QLatin1Char('_');
    }
    // Windows drops a trailing blank or dot from a folder name; replace it so that both
    // systems see the same name.
    if (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QLatin1Char('.')))
        name.back() = QLatin1Char('_');
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    return name;
}

QString RecordFolderPath(const QString &recordsRoot, const QDate &date, const QString &className,
                         const QString &surname, const QString &firstName)
{
    QString root = recordsRoot;
    if (!root.endsWith(QDir::separator()) && !root.endsWith(QLatin1Char('/')))
        root += QDir::separator();
    return root + RecordDateFolderName(date) + QDir::separator() + SafeFolderName(className)
        + QDir::separator() + SafeFolderName(surname + QLatin1Char(' ') + firstName)
        + QDir::separator();
}

bool IsInsideRecordsRoot(const QString &recordsRoot, const QString &path)
{
    if (recordsRoot.isEmpty() || path.isEmpty())
        return false;
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(recordsRoot));
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (!QDir::isAbsolutePath(root) || !QDir::isAbsolutePath(cleaned))
        return false;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return cleaned.startsWith(prefix) && cleaned.size() > prefix.size();
}

bool CreateRecordFolder(const QString &folder, QString *errorText)
{
    QString path = folder;
    while (path.size() > 1 && (path.endsWith(QDir::separator()) || path.endsWith(QLatin1Char('/'))))
        path.chop(1);
    if (QDir().mkpath(path) && QFileInfo(path).isDir())
        return true;
    if (errorText) {
        *errorText = QStringLiteral("Не удалось создать папку для записи ответов:\n%1\n"
                                    "Проверьте права доступа к папке записей и свободное место на диске.")
                         .arg(QDir::toNativeSeparators(path));
    }
    return false;
}

QString FormatAnswerLength(qint64 milliseconds)
{
    const qint64 seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}
