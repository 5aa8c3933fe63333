// Linux back end: xdg-open, started detached with an argument vector (never through a shell).
#include "Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace shell {

namespace {
constexpr const char *kOpener = "xdg-open";
}

void OpenUrl(const QUrl &url)
{
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    if (!QProcess::startDetached(QString::fromLatin1(kOpener), {target}))
        throw ShellError(QStringLiteral("Не удалось запустить программу %1 для открытия \"%2\".")
                             .arg(QString::fromLatin1(kOpener), target));
}

void OpenPath(const QString &path)
{
    // Absolute, so that the argument can never be taken for an option.
    OpenUrl(QUrl::fromLocalFile(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath()));
}

} // namespace shell
