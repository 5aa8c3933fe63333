#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A name as the report shows it: bytes that are not UTF-8 and control characters (a line
// break in a name among them) become U+FFFD, so every name is one line.
QString reportName(const char *name)
{
    QString text = QString::fromUtf8(name);
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(QChar::ReplacementCharacter);
    return text;
}

// Opens a folder below `parent` (or the path itself when parent is AT_FDCWD) without following
// a link. A folder of ours that we may not read is given owner rights first; a file's mode is
// never changed (unlinking needs only the folder's).
int openFolder(int parent, const char *name)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name, flags);
    if (fd >= 0 || errno != EACCES)
        return fd;
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return -1;
    ::fchmodat(parent, name, (st.st_mode & 07777) | S_IRWXU, 0);
    return ::openat(parent, name, flags);
}

// Deletes everything inside the open folder `fd`; links are removed as links.
void removeContents(int fd, const std::function<void(const QString &)> &onFile, int depth)
{
    struct stat self {};
    // The folder itself must be writable (and searchable) for its entries to go.
    if (::fstat(fd, &self) == 0 && (self.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, (self.st_mode & 07777) | S_IRWXU);
    const int listFd = ::dup(fd);
    if (listFd < 0)
        return;
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    // The names are gathered first, in the order the file system gives them, so deleting
    // does not disturb the listing.
    std::vector<std::pair<QByteArray, bool>> entries; // name, is a folder
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        const bool folder =
            ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        entries.emplace_back(name, folder);
    }
    ::closedir(dir);
    for (const auto &[name, folder] : entries) {
        if (folder) {
            if (depth < 256) {
                const int sub = openFolder(fd, name.constData());
                if (sub >= 0) {
                    removeContents(sub, onFile, depth + 1);
                    ::close(sub);
                }
            }
            ::unlinkat(fd, name.constData(), AT_REMOVEDIR);
            continue;
        }
        ::unlinkat(fd, name.constData(), 0);
        if (onFile)
            onFile(reportName(name.constData()));
    }
}
} // namespace

bool MyRemoveDir(const QString &sDir, const std::function<void(const QString &)> &onFile)
{
    const QByteArray path = QFile::encodeName(sDir);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return true;
    if (S_ISLNK(st.st_mode)) {
        ::unlink(path.constData()); // a link is removed as a link
        return true;
    }
    if (!S_ISDIR(st.st_mode))
        return true;
    const int fd = openFolder(AT_FDCWD, path.constData());
    if (fd >= 0) {
        removeContents(fd, onFile, 0);
        ::close(fd);
    }
    ::rmdir(path.constData());
    return true;
}
