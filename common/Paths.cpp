/*
 * Builds the data, temporary and lock file paths as plain strings, without creating or checking
 * anything on disk. The data folder and the lock file both start from AllUsersProfile, which reads
 * the environment on each call, so a changed variable moves them together.
 */
#include "Paths.h"

#include <QDir>
#include <QStandardPaths>

QString AllUsersProfile()
{
    QString value = qEnvironmentVariable("ALLUSERSPROFILE");
    if (value.isEmpty()) {
        value = qEnvironmentVariable("XDG_DATA_HOME");
        if (value.isEmpty())
            value = QDir::homePath() + QStringLiteral("/.local/share");
    }
    value = QDir::toNativeSeparators(value);
    // Stops at one character, so the root "/" does not become an empty string.
    while (value.size() > 1 && value.endsWith(QDir::separator()))
        value.chop(1);
    return value;
}

QString DataFolder()
{
    return AllUsersProfile() + QDir::separator() + QStringLiteral("OrvikOGEPersonal") + QDir::separator();
}

QString UserTempFolder()
{
    return WithTrailingSeparator(QDir::toNativeSeparators(QDir::tempPath()));
}

QString WithTrailingSeparator(const QString &folder)
{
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
    // On Linux toNativeSeparators leaves backslashes alone, so they are replaced here: "a\b"
    // becomes "a/b".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(path);
}

QString RunLockFile() { return DataFolder() + QStringLiteral("OrvikOGE_Eng.lock"); }
