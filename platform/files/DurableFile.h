#pragma once
// Files written straight to the disk for data that must survive the process: every append goes
// to the file at once (no user-space buffer), Sync() puts it on the disk. Paths longer than the
// system's limit are opened folder by folder.
#include "Errors.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace files {

// A file that cannot be opened, written or read; the message is the system's reason (in Russian
// for the reasons a user can act on). DiskFull: no space or quota left, or the file size limit;
// TooLarge: a file to read is larger than its reader accepts.
class DurableFileError : public OrvikError {
public:
    enum class Problem { Other, DiskFull, TooLarge };
    explicit DurableFileError(const QString &message, Problem problem = Problem::Other)
        : OrvikError(message), m_problem(problem)
    {
    }
    Problem problem() const { return m_problem; }
    bool diskFull() const { return m_problem == Problem::DiskFull; }
    bool tooLarge() const { return m_problem == Problem::TooLarge; }

private:
    Problem m_problem;
};

class DurableFile {
public:
    DurableFile() = default;
    ~DurableFile();
    DurableFile(const DurableFile &) = delete;
    DurableFile &operator=(const DurableFile &) = delete;

    // Creates the file (mode 0600: only its account reads it) or empties it. Raises DurableFileError.
    void Create(const QString &path);
    // Appends at the end of what was written. Raises DurableFileError.
    void Append(const char *data, qint64 size);
    // Overwrites bytes at `offset` without moving the end. Raises DurableFileError.
    void WriteAt(qint64 offset, const char *data, qint64 size);
    // Puts what was written on the disk (a file system that cannot sync counts as done).
    // Raises DurableFileError.
    void Sync();
    // Closes the file; does nothing when it is closed.
    void Close();
    bool isOpen() const { return m_fd >= 0; }

private:
    friend class FolderHandle; // writes its fresh files through this one
    int m_fd = -1;
};

// Files are read only when they are regular files: a named pipe or a device is refused at once
// (opened without blocking), never waited on or read without end. With `followLinks` false a
// link is refused too (files that other accounts or computers made: the record folders).

// The first `maxBytes` bytes of a file and the file's whole size. Raises DurableFileError.
struct FileHead {
    QByteArray bytes;
    qint64 size = 0;
};
FileHead ReadFileHead(const QString &path, qint64 maxBytes, bool followLinks = true);
// A whole file of at most `maxBytes` bytes; a larger one raises DurableFileError (TooLarge,
// "слишком большой файл"). Raises DurableFileError.
inline constexpr qint64 kMaxWholeFileBytes = 64 * 1024 * 1024;
QByteArray ReadWholeFile(const QString &path, qint64 maxBytes = kMaxWholeFileBytes, bool followLinks = true);

// A folder whose files other accounts or computers made (a record folder, a new folder that
// others may swap), held open: the folder itself must not be a link (the folders above it are
// resolved as paths, once). Every file is reached through the open folder, so a folder swapped
// for a link after the opening leads nowhere else; a file that is a link, a pipe or a device is
// refused as ReadWholeFile refuses it.
class FolderHandle {
public:
    // Opens `folder`. Raises DurableFileError ("файл является ссылкой" for a link).
    explicit FolderHandle(const QString &folder);
    ~FolderHandle();
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    // Makes the new folder `name` (mode 0755; one standing there already is an error) in this
    // folder and opens it, never through a link. Raises DurableFileError.
    FolderHandle CreateFolder(const QString &name) const;

    // The size and the time of last change (milliseconds since the epoch) of the regular file
    // `name` of this folder; nothing when it is missing or no regular file (a link is none).
    struct Facts {
        qint64 size = 0;
        qint64 modifiedMs = 0;
    };
    std::optional<Facts> FileFacts(const QString &name) const;

    // As files::ReadFileHead and files::ReadWholeFile, for the file `name` of this folder, a
    // link never followed. Raise DurableFileError.
    FileHead ReadFileHead(const QString &name, qint64 maxBytes) const;
    QByteArray ReadWholeFile(const QString &name, qint64 maxBytes = kMaxWholeFileBytes) const;

    // Replaces (or creates) the file `name` with `data`: a fresh file of a random name made in
    // this folder (exclusively, never through a link), put on the disk, then renamed over the
    // name; an existing file's permission bits are kept. Raises DurableFileError; the file is
    // then as it was.
    void ReplaceFile(const QString &name, const QByteArray &data) const;

    // A path that names the file `name` of this very folder for the calls that take a path
    // (on Linux through /proc/self/fd), whatever stands at the folder's own path meanwhile.
    // Valid while this handle is open.
    QString PathOf(const QString &name) const;

private:
    explicit FolderHandle(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace files
