/*
 * Writes the new contents to a temporary file beside the target, flushes it and renames it over
 * the target, so a reader that opens the path finds either the old file or the complete new one.
 * The temporary file shares the target's folder because rename cannot cross file systems. If this
 * fails and the mode allows it, an existing regular file is rewritten directly instead. The
 * low-level helpers leave the cause of a failure in errno, which must be saved before another call
 * changes it.
 */
#include "FilesReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // write may accept only part: if 4096 of 10000 bytes go out, the next round offers the
        // remaining 5904.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A new file of a random name beside `target`, opened exclusively; -1 on failure.
int createFresh(const QByteArray &target, QByteArray &tempName, mode_t mode)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    const QByteArray base = slash < 0 ? target : target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = folder + '.' + base + '.'
            + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
        const int fd = ::open(tempName.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // Only a name collision is worth another random name; other failures return at once with
        // errno intact.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeInPlace(const QByteArray &target, const QByteArray &data, QString *error)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a reader. O_TRUNC is left out
    // because the checks below must pass before the contents are touched.
    const int fd = ::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = reason(errno);
        return false;
    }
    struct stat st {};
    // Checked through the descriptor, so the file examined is the one written even if the path
    // changes meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
    if (!ok && error)
        *error = QStringLiteral("not a plain file");
    if (ok)
        ok = ::ftruncate(fd, 0) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    if (!ok && error && error->isEmpty())
        *error = reason(errno);
    ::close(fd);
    return ok;
}

} // namespace

bool ReplaceFileContents(const QString &path, const QByteArray &data, ReplaceMode mode,
                         QString *error)
{
    const QByteArray target = QFile::encodeName(path);
    // Permission bits of an existing plain file are kept. A new file gets the usual ones, except
    // in a folder that only its owner may enter (an account's own data folder, mode 0700): there
    // it is the owner's alone as well (0600), whatever the umask.
    mode_t fileMode = 0666;
    // Also records that a regular file stands at the target, the condition for rewriting it in
    // place.
    bool keepMode = false;
    bool exactMode = false; // the mode is set through the open file, past the umask
    struct stat old {};
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        fileMode = old.st_mode & 07777;
        keepMode = true;
        exactMode = true;
    } else {
        const qsizetype slash = target.lastIndexOf('/');
        // "a.txt" gives ".", "/a.txt" gives "/", and "/d/a.txt" gives "/d".
        const QByteArray folder = slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : target.left(slash);
        struct stat dir {};
        if (::stat(folder.constData(), &dir) == 0 && S_ISDIR(dir.st_mode) && (dir.st_mode & 077) == 0) {
            fileMode = 0600;
            exactMode = true;
        }
    }

    QByteArray tempName;
    // With an exact mode the file starts as 0600, so other accounts cannot open it while it is
    // being filled.
    const int fd = createFresh(target, tempName, exactMode ? 0600 : fileMode);
    if (fd < 0) {
        const int failure = errno;
        if (mode == ReplaceMode::RenameOrInPlace && keepMode)
            return writeInPlace(target, data, error);
        if (error)
            *error = reason(failure);
        return false;
    }
    bool ok = writeAll(fd, data);
    // fchmod ignores the umask, so 0664 stays 0664 under umask 022. It follows the writing because
    // a write can clear setuid and setgid bits.
    if (ok && exactMode)
        ok = ::fchmod(fd, fileMode) == 0;
    // Flushed before the rename, or a crash could leave the target's name on a file whose data
    // never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    ::close(fd);
    if (ok && ::rename(tempName.constData(), target.constData()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(tempName.constData());
        // A full disk is excepted: rewriting in place would first truncate the old contents, with
        // perhaps no room for the new.
        if (mode == ReplaceMode::RenameOrInPlace && keepMode && failure != ENOSPC)
            return writeInPlace(target, data, error);
        if (error)
            *error = reason(failure);
    }
    return ok;
}
