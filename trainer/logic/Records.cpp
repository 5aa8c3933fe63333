#include "Records.h"

#include "Installation.h"
#include "Trust.h"

#include "Files.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The folder of this account below the shared records folder: its login name, else its number.
QString AccountFolderName()
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name
        && *found->pw_name)
        return SafeFolderName(QString::fromLocal8Bit(found->pw_name));
    return QString::number(::geteuid());
}
} // namespace

QString AccountRecordsRoot(const QString &dataDir)
{
    QString root = dataDir;
    if (!root.endsWith(QDir::separator()) && !root.endsWith(QLatin1Char('/')))
        root += QDir::separator();
    root += QStringLiteral("Records") + QDir::separator();
    if (RecordsHaveAccountLevel(root))
        root += AccountFolderName() + QDir::separator();
    return root;
}

bool RecordsHaveAccountLevel(const QString &recordsRoot)
{
    // Only when the machine's settings name the shared folder: then it is the data folder.
    return !trust::MachineDataFolder().empty()
        && QDir::cleanPath(QDir::fromNativeSeparators(recordsRoot))
               == QDir::cleanPath(QDir::fromNativeSeparators(DataFolder() + QStringLiteral("Records")));
}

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
bool isReservedOnWindows(const QString &stem)
{
    const QString upper = stem.toUpper();
    static const QString plain[] = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                    QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    for (const QString &name : plain)
        if (upper == name)
            return true;
    if (upper.size() == 4 && (upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT")))) {
        const QChar last = upper.at(3);
        return (last >= QLatin1Char('0') && last <= QLatin1Char('9')) || last == QChar(0x00B9)
            || last == QChar(0x00B2) || last == QChar(0x00B3);
    }
    return false;
}

// The folders that CreateRecordFolder made as the last level during this program run.
QSet<QString> &createdFolders()
{
    static QSet<QString> folders;
    return folders;
}

QString withoutTrailingSeparators(QString path)
{
    path = QDir::fromNativeSeparators(path);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The path with every link in its existing part resolved; the part that does not exist yet
// is appended as it stands.
QString resolvedPath(const QString &path)
{
    QString existing = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QString rest;
    while (!existing.isEmpty() && existing != QLatin1String("/") && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        rest = existing.mid(slash + 1) + (rest.isEmpty() ? QString() : QLatin1Char('/') + rest);
        existing = slash <= 0 ? QStringLiteral("/") : existing.left(slash);
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = existing;
    if (rest.isEmpty())
        return canonical;
    return canonical.endsWith(QLatin1Char('/')) ? canonical + rest : canonical + QLatin1Char('/') + rest;
}

bool textInside(const QString &root, const QString &path)
{
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

// The names of the levels from the root down to the folder; empty when it is not below it.
QStringList levelsBelow(const QString &recordsRoot, const QString &folder)
{
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(recordsRoot));
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (!textInside(root, cleaned))
        return {};
    const qsizetype skip = root.endsWith(QLatin1Char('/')) ? root.size() : root.size() + 1;
    return cleaned.mid(skip).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// True when no level below the root is a link (or anything but a folder) and the folder
// resolves to a place inside the resolved root.
bool reachableWithoutLinks(const QString &recordsRoot, const QString &folder)
{
    const QStringList levels = levelsBelow(recordsRoot, folder);
    if (levels.isEmpty())
        return false;
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(recordsRoot));
    for (const QString &level : levels) {
        path += QLatin1Char('/') + level;
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return IsInsideRecordsRoot(recordsRoot, folder);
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
    // Device names that Windows reserves, with any extension ("CON", "nul.txt", "COM1"):
    // a "_" after the name part makes them ordinary names there too.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    QString stem = dot < 0 ? name : name.left(dot);
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    if (isReservedOnWindows(stem))
        name.insert(stem.size(), QLatin1Char('_'));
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
    // The text, and then the places the paths resolve to: a link below the root that leads
    // elsewhere puts the folder outside.
    return textInside(root, cleaned) && textInside(resolvedPath(root), resolvedPath(cleaned));
}

bool CreateRecordFolder(const QString &recordsRoot, const QString &folder, QString *errorText)
{
    const QString path = withoutTrailingSeparators(folder);
    auto fail = [&](bool link) {
        if (errorText) {
            *errorText = link
                ? QStringLiteral("Не удалось создать папку для записи ответов:\n%1\nНа её пути в папке "
                                 "записей стоит ссылка или файл вместо папки.")
                      .arg(QDir::toNativeSeparators(path))
                : QStringLiteral("Не удалось создать папку для записи ответов:\n%1\n"
                                 "Проверьте права доступа к папке записей и свободное место на диске.")
                      .arg(QDir::toNativeSeparators(path));
        }
        return false;
    };
    const QStringList levels = levelsBelow(recordsRoot, path);
    if (levels.isEmpty())
        return fail(false);
    const QString root = withoutTrailingSeparators(recordsRoot);
    // The root opened level by level from "/" without following a link (made when missing), then
    // level by level below it, each made or opened the same way.
    int fd = trust::OpenFolderNoLinks(std::filesystem::path(QFile::encodeName(root).toStdString()), true,
                                      installation::RecordFolderMode());
    if (fd < 0)
        return fail(errno == ELOOP || errno == ENOTDIR);
    bool createdLast = false;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QByteArray name = QFile::encodeName(levels[i]);
        const bool made = ::mkdirat(fd, name.constData(), mode_t(installation::RecordFolderMode())) == 0;
        if (!made && errno != EEXIST) {
            ::close(fd);
            return fail(false);
        }
        const int sub = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int openError = errno;
        ::close(fd);
        if (sub < 0)
            return fail(openError == ELOOP || openError == ENOTDIR);
        fd = sub;
        createdLast = made;
    }
    ::close(fd);
    if (!reachableWithoutLinks(recordsRoot, path))
        return fail(true);
    if (createdLast)
        createdFolders().insert(QDir::cleanPath(path));
    return true;
}

bool RemoveCreatedRecordFolder(const QString &recordsRoot, const QString &folder)
{
    const QString path = QDir::cleanPath(withoutTrailingSeparators(folder));
    if (!createdFolders().contains(path) || !reachableWithoutLinks(recordsRoot, path))
        return false;
    createdFolders().remove(path);
    MyRemoveDir(QDir::toNativeSeparators(path));
    return true;
}

QString FormatAnswerLength(qint64 milliseconds)
{
    const qint64 seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}
