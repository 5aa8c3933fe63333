/*
 * Opens, reads, writes and replaces files through POSIX descriptors, starting either from a path
 * or from a folder held open. Files to be read pass one check that admits regular files only; the
 * reader that follows takes over the descriptor and closes it. A file to be written is created
 * first, then appended to, overwritten in place, synced and closed, and its descriptor keeps the
 * end position between those calls. Replacing a file in a folder borrows the same writing class
 * for a temporary file, which takes the target's name only once its content is synced.
 */
#include "DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace files {

namespace {

// Builds the error from errno, so it has to run before another call, such as close, can change
// that value.
DurableFileError SystemError()
{
    switch (errno) {
    case ENOSPC: return DurableFileError(QStringLiteral("на диске нет свободного места"), DurableFileError::Problem::DiskFull);
    case EDQUOT: return DurableFileError(QStringLiteral("исчерпана дисковая квота"), DurableFileError::Problem::DiskFull);
    // The file size limit counts as a full disk, so diskFull() is true for it as well as for
    // missing space or quota.
    case EFBIG:
        return DurableFileError(QStringLiteral("превышен допустимый размер файла"), DurableFileError::Problem::DiskFull);
    case ELOOP: return DurableFileError(QStringLiteral("файл является ссылкой"));
    case EACCES:
    case EPERM: return DurableFileError(QStringLiteral("нет прав доступа"));
    case EROFS: return DurableFileError(QStringLiteral("диск доступен только для чтения"));
    default: return DurableFileError(QString::fromLocal8Bit(std::strerror(errno)));
    }
}

// open(2) for a path of any length: paths longer than PATH_MAX are opened component by
// component relative to their folders.
int OpenAnyLength(const QString &path, int flags, mode_t mode)
{
    const QByteArray encoded = QFile::encodeName(path);
    // PATH_MAX counts the closing zero byte, so only shorter paths go to the system in one piece.
    if (encoded.size() < PATH_MAX - 1)
        return ::open(encoded.constData(), flags | O_CLOEXEC, mode);
    const QList<QByteArray> parts = encoded.split('/');
    // The walk starts at the root for an absolute path and at the working folder for a relative
    // one.
    int dir = ::open(encoded.startsWith('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        // Splitting "/a/b" gives "", "a" and "b"; the empty part, like one from a doubled slash,
        // names no folder.
        if (parts[i].isEmpty())
            continue;
        const int next = ::openat(dir, parts[i].constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // close() may overwrite errno, so the reason of a failed openat is kept across it for
        // SystemError.
        const int saved = errno;
        ::close(dir);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        dir = next;
    }
    // The caller's flags and mode apply to the last name alone. O_NOFOLLOW therefore refuses a
    // link there, while links among the folders above are followed, as in a plain open.
    const int fd = ::openat(dir, parts.last().constData(), flags | O_CLOEXEC, mode);
    const int saved = errno;
    ::close(dir);
    errno = saved;
    return fd;
}

// Opens a regular file for reading. Without blocking, so that a named pipe is refused rather
// than waited on; the fd is returned blocking again. `st` receives the file's facts.
int CheckedForReading(int fd, struct stat &st)
{
    // Callers pass the result of their open straight in, so a failed open becomes an exception
    // here. From this point the function owns the descriptor: it closes it on refusal or hands it
    // on.
    if (fd < 0)
        throw SystemError();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw DurableFileError(QStringLiteral("не является обычным файлом"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OpenForReading(const QString &path, bool followLinks, struct stat &st)
{
    return CheckedForReading(OpenAnyLength(path, O_RDONLY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW), 0), st);
}

// A file of the open folder `dirFd`, never through a link.
int OpenInFolder(int dirFd, const QString &name, struct stat &st)
{
    // O_NOFOLLOW guards only the last component: with a name like "a/b" a link "a" would still be
    // followed. Callers therefore run CheckPlainName first.
    return CheckedForReading(
        ::openat(dirFd, QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC), st);
}

// One name of the folder itself: not empty, no separator, not "." or "..".
bool IsPlainName(const QString &name)
{
    // A zero character would end the name early in the system call, so "a", zero, "b" would reach
    // the file "a".
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

void CheckPlainName(const QString &name)
{
    if (!IsPlainName(name))
        throw DurableFileError(QStringLiteral("недопустимое имя файла"));
}

// Reads up to `size` bytes; fewer at the end of the file.
qint64 ReadUpTo(int fd, char *data, qint64 size)
{
    qint64 got = 0;
    // A single read may return less than asked, so reading goes on until the buffer is full or
    // nothing more comes.
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size_t(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

} // namespace

DurableFile::~DurableFile() { Close(); }

void DurableFile::Create(const QString &path)
{
    // An object used again lets go of its earlier file first, or that descriptor would be lost.
    Close();
    // Answers are personal data: the owner's alone, except that in a record folder that its group
    // may read (a shared folder's, read by the teachers) the group may read them too.
    mode_t mode = 0600;
    struct stat folder {};
    const QByteArray parent = QFile::encodeName(QFileInfo(path).path());
    // A parent folder of mode 0750 gives 0640, one of 0700 leaves 0600. The mode counts only when
    // the file is newly made, and the umask may remove bits from it.
    if (::stat(parent.constData(), &folder) == 0 && S_ISDIR(folder.st_mode) && (folder.st_mode & S_IRGRP))
        mode |= S_IRGRP;
    m_fd = OpenAnyLength(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (m_fd < 0)
        throw SystemError();
}

void DurableFile::Append(const char *data, qint64 size)
{
    while (size > 0) {
        // The system may take only part of the data: if 4 of 10 bytes go out, the next pass writes
        // the remaining 6 from data + 4.
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw SystemError();
        }
        data += n;
        size -= n;
    }
}

void DurableFile::WriteAt(qint64 offset, const char *data, qint64 size)
{
    while (size > 0) {
        // pwrite leaves the descriptor's position alone, so a later Append continues at the old
        // end. The file is opened without O_APPEND, under which Linux would ignore the offset.
        const ssize_t n = ::pwrite(m_fd, data, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw SystemError();
        }
        data += n;
        size -= n;
        offset += n;
    }
}

void DurableFile::Sync()
{
    if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL)
        throw SystemError();
}

void DurableFile::Close()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

namespace {

FileHead ReadHead(int fd, const struct stat &st, qint64 maxBytes)
{
    FileHead head;
    head.size = st.st_size;
    // A 5000-byte file with maxBytes 4096 yields 4096 bytes and a size of 5000. The truncate below
    // drops the unread tail if the file shrank after fstat.
    head.bytes.resize(qMin<qint64>(st.st_size, maxBytes));
    head.bytes.truncate(ReadUpTo(fd, head.bytes.data(), head.bytes.size()));
    ::close(fd);
    return head;
}

QByteArray ReadWhole(int fd, const struct stat &st, qint64 maxBytes)
{
    const DurableFileError tooLarge(QStringLiteral("слишком большой файл"), DurableFileError::Problem::TooLarge);
    if (st.st_size > maxBytes) {
        ::close(fd);
        throw tooLarge;
    }
    // A file that grows while it is read is read up to one byte past the cap, to know.
    QByteArray out(qsizetype(st.st_size), Qt::Uninitialized);
    qint64 got = ReadUpTo(fd, out.data(), out.size());
    out.truncate(got);
    char buf[65536];
    while (got == out.size()) {
        // With maxBytes 100 and 100 bytes already read, one more byte is requested: none means the
        // file fits, one makes 101 and raises TooLarge. The loop also reads files whose reported
        // size is 0.
        const qint64 n = ReadUpTo(fd, buf, qMin<qint64>(sizeof buf, maxBytes + 1 - out.size()));
        if (n <= 0)
            break;
        out.append(buf, n);
        got = out.size();
        if (out.size() > maxBytes) {
            ::close(fd);
            throw tooLarge;
        }
    }
    ::close(fd);
    return out;
}

} // namespace

FileHead ReadFileHead(const QString &path, qint64 maxBytes, bool followLinks)
{
    struct stat st {};
    const int fd = OpenForReading(path, followLinks, st);
    return ReadHead(fd, st, maxBytes);
}

QByteArray ReadWholeFile(const QString &path, qint64 maxBytes, bool followLinks)
{
    struct stat st {};
    const int fd = OpenForReading(path, followLinks, st);
    return ReadWhole(fd, st, maxBytes);
}

FolderHandle::FolderHandle(const QString &folder)
{
    m_fd = OpenAnyLength(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
    if (m_fd < 0)
        throw SystemError();
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so only one handle closes the descriptor.
FolderHandle::FolderHandle(FolderHandle &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    // Without this test a self-move would close the folder and keep the number of a closed
    // descriptor.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FolderHandle FolderHandle::CreateFolder(const QString &name) const
{
    CheckPlainName(name);
    const QByteArray encoded = QFile::encodeName(name);
    if (::mkdirat(m_fd, encoded.constData(), 0755) != 0)
        throw SystemError();
    const int fd = ::openat(m_fd, encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw SystemError();
    return FolderHandle(fd);
}

std::optional<FolderHandle::Facts> FolderHandle::FileFacts(const QString &name) const
{
    struct stat st {};
    if (!IsPlainName(name) || ::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds join into milliseconds: 5 s and 250000000 ns give 5250.
    return Facts{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000};
}

FileHead FolderHandle::ReadFileHead(const QString &name, qint64 maxBytes) const
{
    CheckPlainName(name);
    struct stat st {};
    const int fd = OpenInFolder(m_fd, name, st);
    return ReadHead(fd, st, maxBytes);
}

QByteArray FolderHandle::ReadWholeFile(const QString &name, qint64 maxBytes) const
{
    CheckPlainName(name);
    struct stat st {};
    const int fd = OpenInFolder(m_fd, name, st);
    return ReadWhole(fd, st, maxBytes);
}

void FolderHandle::ReplaceFile(const QString &name, const QByteArray &data) const
{
    CheckPlainName(name);
    const QByteArray target = QFile::encodeName(name);
    // Permission bits of an existing plain file are kept; a new file gets the usual ones.
    mode_t fileMode = 0644;
    struct stat old {};
    // The mask drops the file type bits, so 0100640 becomes 0640. A link at the name is not
    // followed and its mode is not taken.
    if (::fstatat(m_fd, target.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        fileMode = old.st_mode & 07777;
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = '.' + target + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
        // O_EXCL fails if the name is taken, and only that case draws another random name. The
        // file stays at 0600 until its content is written.
        fd = ::openat(m_fd, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw SystemError();
    DurableFile file;
    // From here the DurableFile owns the descriptor and closes it on every way out.
    file.m_fd = fd;
    try {
        file.Append(data.constData(), data.size());
        if (::fchmod(fd, fileMode) != 0)
            throw SystemError();
        file.Sync();
        file.Close();
        // The rename swaps the name in one step, so a reader opening it finds the old content or
        // the whole new one.
        if (::renameat(m_fd, tempName.constData(), m_fd, target.constData()) != 0)
            throw SystemError();
    } catch (...) {
        // The exception already holds its message, so these calls may change errno freely.
        file.Close();
        ::unlinkat(m_fd, tempName.constData(), 0);
        throw;
    }
}

QString FolderHandle::PathOf(const QString &name) const
{
    // Descriptor 7 and "a.txt" give "/proc/self/fd/7/a.txt", which holds only within this process.
    // The name is filled in last, so a "%1" inside it stays as it is.
    return QStringLiteral("/proc/self/fd/%1/%2").arg(m_fd).arg(name);
}

} // namespace files
