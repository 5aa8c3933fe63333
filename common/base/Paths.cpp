/*
 * Works out where the programs keep data and temporary files, and makes the temporary folder
 * private before use. UserTempFolderPath only computes a name, while UserTempFolder passes it
 * through EnsurePrivateFolder, which creates or checks the folder on disk. Paths cross between
 * QString and std::filesystem::path as UTF-8.
 */
#include "Paths.h"

#include "Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QString kTempFolderName = QStringLiteral("OrvikOGEPersonal");

#ifdef Q_OS_UNIX
QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
#endif
} // namespace

QString PathText(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char *>(text.data()), qsizetype(text.size()));
}

std::filesystem::path ToPath(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

QString AllUsersProfile()
{
    QString value = QDir::toNativeSeparators(PathText(folders::AllUsersProfile()));
    // Stops at one character so that a bare "/" survives; "/srv/all//" becomes "/srv/all".
    while (value.size() > 1 && value.endsWith(QDir::separator()))
        value.chop(1);
    return value;
}

QString DataFolder()
{
    return AllUsersProfile() + QDir::separator() + QStringLiteral("OrvikOGEPersonal") + QDir::separator();
}

QString UserTempFolderPath()
{
    const QString base = PathText(folders::UserTempBase());
#ifdef Q_OS_UNIX
    return WithTrailingSeparator(QDir::toNativeSeparators(JoinPath(base, kTempFolderName)));
#else
    return WithTrailingSeparator(QDir::toNativeSeparators(base));
#endif
}

QString UserTempFolder()
{
    const QString folder = UserTempFolderPath();
    // Runs on every call, so a folder deleted since the last one is made again.
    EnsurePrivateFolder(folder);
    return folder;
}

void EnsurePrivateFolder(const QString &folder)
{
    // Also drops a trailing slash, which matters below: with one, lstat would follow a link to its
    // target and the link test would miss it.
    QString path = QDir::cleanPath(folder);
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    const auto refuse = [&](const QString &why) {
        throw TempFolderError(QStringLiteral("Временная папка «%1» не может быть использована: %2")
                                  .arg(QDir::toNativeSeparators(path), why));
    };
    // Making the folder or removing a link leads to another round, so the result is judged by a
    // new lstat. A link takes all three rounds: unlink, mkdir, then the check that accepts the
    // folder.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0) {
            if (errno != ENOENT)
                refuse(SystemErrorText(errno));
            // The parents (the user's own cache or runtime folder) as usual, the folder itself private.
            QDir().mkpath(QFileInfo(path).absolutePath());
            // EEXIST means that something took the name after the lstat; the next round decides
            // whether it is acceptable.
            if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
                refuse(SystemErrorText(errno));
            continue; // checked again, whoever made it
        }
        if (S_ISLNK(st.st_mode)) {
            // A link might lead anywhere: it goes, and the folder is made in its place.
            if (::unlink(name.constData()) != 0)
                refuse(SystemErrorText(errno));
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            refuse(QStringLiteral("на её месте лежит файл. Удалите его."));
        // Tested before chmod, so a process with root rights does not change another account's
        // folder.
        if (st.st_uid != ::getuid())
            refuse(QStringLiteral("она принадлежит другой учётной записи."));
        // The mask includes the setuid, setgid and sticky bits, so 02700 is reset to 0700 just as
        // 0755 is.
        if ((st.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
            refuse(SystemErrorText(errno));
        return;
    }
    refuse(QStringLiteral("она всё время меняется."));
#else
    if (!QDir().mkpath(path))
        throw TempFolderError(QStringLiteral("Временная папка «%1» не может быть создана.")
                                  .arg(QDir::toNativeSeparators(path)));
#endif
}

QString WithTrailingSeparator(const QString &folder)
{
    // An empty folder becomes a lone separator, so JoinPath("", "x") gives an absolute path on
    // Unix.
    if (folder.endsWith(QDir::separator()) || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QDir::separator();
}

QString JoinPath(const QString &folder, const QString &name)
{
    return WithTrailingSeparator(folder) + name;
}

QString StoredToNativePath(const QString &stored)
{
    QString path = stored;
    // Done by hand because toNativeSeparators leaves backslashes alone on Unix; "data\a.txt"
    // becomes "data/a.txt".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(path);
}

QString RunLockFile() { return DataFolder() + QStringLiteral("OrvikOGE_Eng.lock"); }
