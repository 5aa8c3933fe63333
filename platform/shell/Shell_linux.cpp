// Linux back end: xdg-open, started detached with an argument vector (never through a shell).
#include "Shell.h"
#include "ShellOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {
constexpr const char *kOpener = "xdg-open";
}

void ShellOpen(const std::string &target)
{
    // The target is an argument of its own, so spaces and quotes in it need no escaping. Success
    // means only that the opener started; its exit code is not seen.
    if (!QProcess::startDetached(QString::fromLatin1(kOpener), {QString::fromStdString(target)}))
        throw OpenError("cannot start " + std::string(kOpener));
}

void OpenUrl(const QUrl &url)
{
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    try {
        ShellOpen(target.toStdString());
    } catch (const OpenError &) {
        throw ShellError(QStringLiteral("Не удалось запустить программу %1 для открытия \"%2\".")
                             .arg(QString::fromLatin1(kOpener), target));
    }
}

void OpenPath(const QString &path)
{
    // Absolute, so that the argument can never be taken for an option.
    OpenUrl(QUrl::fromLocalFile(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath()));
}

void OpenProgram(const QString &path)
{
    const QString program = QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath();
    const QByteArray native = QFile::encodeName(program);
    // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps a named pipe
    // from blocking the open until a writer appears.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw ShellError(QStringLiteral("Не удалось открыть программу \"%1\": %2")
                             .arg(program, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {};
    // Owner, type and mode are handled through the descriptor, so the file examined is the one
    // whose mode changes. S_IRWXU replaces the whole mode: 0644 becomes 0700. Both results are
    // kept until after the close, so that no throw leaks the descriptor.
    const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    const bool executable = ours && ::fchmod(fd, S_IRWXU) == 0;
    ::close(fd);
    if (!ours)
        throw ShellError(QStringLiteral("Программа \"%1\" не является файлом этого пользователя.").arg(program));
    if (!executable)
        throw ShellError(QStringLiteral("Не удалось сделать программу \"%1\" исполняемой.").arg(program));
    // The absolute path avoids a search through PATH, and the program starts in its own folder.
    if (!QProcess::startDetached(program, {}, QFileInfo(program).absolutePath()))
        throw ShellError(QStringLiteral("Не удалось запустить программу \"%1\".").arg(program));
}

} // namespace shell
