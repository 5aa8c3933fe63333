#include "PackInstall.h"

#include "Installation.h"
#include "Trust.h"
#include "TrustedSettings.h"

#include "Archive.h"
#include "FileAccess.h"
#include "RemoveTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QStringList &StoredArchiveMembers()
{
    static const QStringList members{
        QStringLiteral("VariantText.xml"), QStringLiteral("Taskscript.rtf"), QStringLiteral("1.mp3"),
        QStringLiteral("2.mp3"), QStringLiteral("3.mp3"), QStringLiteral("4.mp3"),
        QStringLiteral("5.mp3"), QStringLiteral("6.mp3"), QStringLiteral("7.mp3"),
        QStringLiteral("8.mp3")};
    return members;
}

namespace {

QString InFolder(const QString &dir, const QString &name) { return QDir(dir).filePath(name); }

std::filesystem::path NativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

QString CreateFolderWithoutLinks(const QString &root, const QStringList &levels)
{
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(root));
    auto cannotMake = [](const QString &folder) {
        return OrvikError(QStringLiteral("Не удалось создать папку «%1». Проверьте права доступа к папке "
                                         "данных программы и свободное место на диске.")
                              .arg(QDir::toNativeSeparators(folder)));
    };
    // The root opened level by level from "/" without following a link (made when missing).
    int fd = trust::OpenFolderNoLinks(NativePath(path), true, installation::FolderMode());
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR))
        throw OrvikError(QStringLiteral("На пути к папке «%1» стоит ссылка или файл. Через ссылку программа "
                                        "ничего не записывает и не удаляет; удалите её и запустите "
                                        "программу снова.")
                             .arg(QDir::toNativeSeparators(path)));
    if (fd < 0)
        throw cannotMake(path);
    for (const QString &level : levels) {
        path += QLatin1Char('/') + level;
        const QByteArray name = QFile::encodeName(level);
        if (::mkdirat(fd, name.constData(), mode_t(installation::FolderMode())) != 0 && errno != EEXIST) {
            ::close(fd);
            throw cannotMake(path);
        }
        const int sub = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int openError = errno;
        ::close(fd);
        if (sub < 0 && (openError == ELOOP || openError == ENOTDIR))
            throw OrvikError(QStringLiteral("На месте папки «%1» стоит ссылка или файл. Через ссылку программа "
                                            "ничего не записывает и не удаляет; удалите её и запустите "
                                            "программу снова.")
                                 .arg(QDir::toNativeSeparators(path)));
        if (sub < 0)
            throw cannotMake(path);
        fd = sub;
    }
    ::close(fd);
    return path;
}

void InstallVariantArchive(const QString &downloaded, const QString &stored, const QString &workDir)
{
    const QFileInfo work(QDir::cleanPath(QDir::fromNativeSeparators(workDir)));
    bool workMade = false;
    // The whole working folder goes, whatever it holds; a link in it is removed as a link.
    auto removeWork = [&] {
        if (workMade)
            files::RemoveTree(NativePath(work.filePath()));
    };
    try {
        CreateFolderWithoutLinks(work.path(), {work.fileName()});
        workMade = true;
        const QStringList written = ExtractArchive(downloaded, work.filePath(), {}, nullptr, StoredArchiveMembers());
        QStringList missing;
        QStringList files;
        for (const QString &member : StoredArchiveMembers()) {
            // Only what this archive brought: a file left in the folder by an earlier one is
            // never carried over.
            if (written.contains(member))
                files << InFolder(work.filePath(), member);
            else if (member != QStringLiteral("Taskscript.rtf"))
                missing << member;
        }
        if (!missing.isEmpty())
            throw ArchiveError(QStringLiteral("В архиве варианта «%1» нет файлов: %2.")
                                   .arg(QFileInfo(downloaded).fileName(), missing.join(QStringLiteral(", "))));
        CreateArchive(stored, files);
    } catch (...) {
        removeWork();
        QFile::remove(downloaded);
        throw;
    }
    removeWork();
    // In a data folder that ALLUSERSPROFILE shares every account may replace a stored archive;
    // an account's own stays its own, and the machine's shared folder keeps its packs root's.
    // Failing to share the file does not stop the installation: the owner can still use it.
    if (installation::ShareStoredArchives())
        (void)GrantEveryoneFullAccess(NativePath(stored));
    QFile::remove(downloaded);
}
