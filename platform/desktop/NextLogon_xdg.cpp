// Deletion at next logon on an XDG desktop: an autostart entry whose command deletes the file
// and then the entry itself.
#include "Desktop.h"
#include "FilesReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace desktop {
namespace {
// One argument of an Exec line: "%" doubled, then quoted with `"`, "`", "$" and "\" escaped,
// then the string escape of desktop entries applied (a backslash doubles again).
QString execArgument(const QString &arg)
{
    QString quoted;
    for (const QChar ch : arg) {
        if (ch == u'%')
            quoted += QStringLiteral("%%");
        else if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\') {
            quoted += u'\\';
            quoted += ch;
        }
        else
            quoted += ch;
    }
    quoted = QStringLiteral("\"") + quoted + QStringLiteral("\"");
    return quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
}
QString entryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/OrvikOGEEnglishPersonalDelete.desktop");
}
} // namespace

std::filesystem::path NextLogonEntryPath() { return std::filesystem::path(entryPath().toStdString()); }

bool DeleteAtNextLogon(const std::filesystem::path &path)
{
    const QString file = QString::fromStdString(path.string());
    // A line break or other control character cannot be written into an Exec line safely.
    for (const QChar ch : file)
        if (ch.category() == QChar::Other_Control)
            return false;
    if (!QDir::isAbsolutePath(file))
        return false;
    const QString entry = entryPath();
    if (!QDir().mkpath(QFileInfo(entry).absolutePath()))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=OrvikOGEEnglishPersonalDelete\n"
                                        "NoDisplay=true\n"
                                        "Exec=rm -f -- %1 %2\n")
                             .arg(execArgument(file), execArgument(entry));
    return ReplaceFileContents(entry, text.toUtf8());
}

} // namespace desktop
