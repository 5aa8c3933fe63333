/*
 * Looks a setting up through a chain of sources, and turns the examination of a data folder into a
 * message for the user. Both paths first convert the Qt path to a native one and leave the checks
 * of owner and rights to the trust functions. No result is kept here between calls, so a changed
 * file or folder is asked about again.
 */
#include "TrustedSettings.h"

#include "Trust.h"
#include "Tolmira.h"

#include <QDir>
#include <QFile>

namespace {
std::filesystem::path Native(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(QDir::fromNativeSeparators(path)).toStdString());
}
} // namespace

bool SettingsFileTrusted(const QString &settingsFile) { return trust::OnlyRootOrMeCanWrite(Native(settingsFile)); }

QString TrustedSetting(const QString &settingsFile, const QString &section, const QString &key, const QString &def)
{
    // Asked before the file's rights are looked at, so a value found here wins even when
    // setting.ini would be refused.
    if (const std::optional<std::string> machine = trust::MachineSetting(section.toStdString(), key.toStdString()))
        return QString::fromStdString(*machine);
    if (!SettingsFileTrusted(settingsFile))
        return def;
    return IniReadString(settingsFile, section, key, def);
}

bool MachineWideDataFolder() { return trust::MachineWideMode(); }

QString DataFolderRefusal(const QString &dataDir)
{
    const trust::Finding finding = trust::Examine(Native(dataDir), true);
    const QString level = QDir::toNativeSeparators(QString::fromStdString(finding.level.string()));
    QString what;
    // The level at fault may be a folder above dataDir, so each text names the level and the final
    // message names dataDir as well.
    switch (finding.problem) {
    case trust::Problem::None:
        return {};
    case trust::Problem::Link:
        what = QStringLiteral("«%1» — символическая ссылка").arg(level);
        break;
    case trust::Problem::OtherOwner:
        what = QStringLiteral("«%1» принадлежит другой учётной записи (uid %2)").arg(level).arg(finding.owner);
        break;
    case trust::Problem::OthersWrite:
        what = QStringLiteral("в «%1» могут записывать другие пользователи").arg(level);
        break;
    case trust::Problem::NotFolder:
        what = QStringLiteral("«%1» — не папка").arg(level);
        break;
    case trust::Problem::Missing:
    case trust::Problem::Unreadable:
        what = QStringLiteral("«%1» недоступна").arg(level);
        break;
    }
    // One arg() call with both values fills the places in a single pass, so a "%2" inside a folder
    // name is not taken for a placeholder.
    return QStringLiteral(
               "Папку данных «%1» использовать нельзя: %2. Другие пользователи компьютера могли бы "
               "подменить в ней настройки, варианты и записи ответов, поэтому программа будет закрыта.\n\n"
               "Администратору: создайте папку данных от имени root или этой учётной записи без ссылок "
               "на пути (общую папку — с правами 1777, как /tmp) и укажите её в "
               "/etc/orvik-oge/orvik-oge.conf (раздел [options], ключ DataFolder) или в переменной "
               "ALLUSERSPROFILE; либо уберите эту переменную, и программа будет хранить данные в "
               "папке учётной записи.")
        .arg(QDir::toNativeSeparators(dataDir), what);
}
