#pragma once
// Files written straight to the disk for data that must survive the process: every append goes
// to the file at once (no user-space buffer), Sync() puts it on the disk. Paths longer than the
// system's limit are opened folder by folder.
#include "Errors.h"

#include <QByteArray>
#include <QString>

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

} // namespace files
