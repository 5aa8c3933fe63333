/*
 * Reads and writes string values in the registry store and maps folder identifiers to Linux paths.
 * Both registry functions take the same steps: resolve the root name, open the key, then read or
 * write the value. Notices are shown after each of these registry calls, before its result is
 * acted on. A bad root or a key that does not open gives an error box and an early return, while a
 * value of the wrong type or a failed write throws OrvikError.
 */
#include "Param.h"

#include "Errors.h"
#include "MessageBox.h"
#include "Paths.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

namespace {
void registryError(const QString &text)
{
    ShowMessageBox(QApplication::activeWindow(), ApplicationTitle(), text,
                   MsgIcon::Error);
}

// Damaged hive files that the registry kept aside during the call, each in its own box.
void reportRegistryNotices()
{
    for (const std::string &notice : registry::TakeNotices())
        registryError(QStringLiteral("Ошибка открытия ключа ресстра!\n\n") + QString::fromStdString(notice));
}

QString stripSeparator(QString path)
{
    // The length test keeps the root folder: "/" stays "/", while "/home/u//" becomes "/home/u".
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return QDir::toNativeSeparators(path);
}

QString homeSub(const QString &sub) { return QDir::homePath() + QLatin1Char('/') + sub; }

QString xdgOr(const char *variable, const QString &fallback)
{
    // A variable set to an empty string counts as unset, as the XDG rules ask.
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}
} // namespace

bool RootKey(const QString &St, registry::Hive *hive)
{
    using registry::Hive;
    static const std::pair<const char *, Hive> roots[] = {
        {"HKEY_LOCAL_MACHINE", Hive::LocalMachine}, {"HKEY_CURRENT_USER", Hive::CurrentUser},
        {"HKEY_USERS", Hive::Users},                 {"HKEY_CURRENT_CONFIG", Hive::CurrentConfig},
        {"HKEY_CLASSES_ROOT", Hive::ClassesRoot}};
    // An unknown name still stores CurrentUser in `hive`, so callers must go by the return value.
    // "hkey_users" in small letters is unknown.
    Hive selected = Hive::CurrentUser;
    bool known = false;
    for (const auto &[name, root] : roots) {
        if (St == QLatin1String(name)) {
            selected = root;
            known = true;
        }
    }
    if (hive)
        *hive = selected;
    return known;
}

QString RegReadKeyString(const QString &Root, const QString &Path, const QString &Parametr)
{
    registry::Hive hive;
    if (!RootKey(Root, &hive)) {
        registryError(QStringLiteral("Ошибка назначения ключа ресстра!"));
        return QString();
    }
    const bool opened = registry::OpenKey(hive, Path.toStdString(), true);
    reportRegistryNotices();
    if (!opened) {
        registryError(QStringLiteral("Ошибка открытия ключа ресстра!"));
        return QString();
    }
    const auto value = registry::ReadValue(hive, Path.toStdString(), Parametr.toStdString());
    reportRegistryNotices();
    // A missing value is a normal case and returns a null string without a box, so the caller
    // cannot tell it from an empty value by isEmpty().
    if (!value)
        return QString();
    if (value->type == registry::ValueType::Other)
        throw OrvikError(QStringLiteral("Недопустимый тип данных для '%1'").arg(Parametr));
    return QString::fromStdString(value->data);
}

void RegWriteKeyString(const QString &Root, const QString &Path, const QString &Parametr,
                       const QString &Znacheniye)
{
    registry::Hive hive;
    if (!RootKey(Root, &hive)) {
        registryError(QStringLiteral("Ошибка назначения ключа ресстра!"));
        return;
    }
    const bool opened = registry::OpenKey(hive, Path.toStdString(), true);
    reportRegistryNotices();
    if (!opened) {
        registryError(QStringLiteral("Ошибка записи значения реестра!"));
        return;
    }
    const bool written = registry::WriteValue(hive, Path.toStdString(), Parametr.toStdString(),
                                              {registry::ValueType::String, Znacheniye.toStdString()});
    reportRegistryNotices();
    if (!written)
        throw OrvikError(QStringLiteral("Ошибка записи значения '%1'").arg(Parametr));
}

QString GetSpecialFolderPath(int folder)
{
    // With XDG_CONFIG_HOME unset and the home folder /home/u, Startup gives
    // /home/u/.config/autostart.
    const QString dataHome = xdgOr("XDG_DATA_HOME", homeSub(QStringLiteral(".local/share")));
    const QString configHome = xdgOr("XDG_CONFIG_HOME", homeSub(QStringLiteral(".config")));
    switch (folder) {
    case csidl::Desktop:
    case csidl::DesktopDirectory:
        return stripSeparator(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    case csidl::Programs: return stripSeparator(dataHome + QStringLiteral("/applications"));
    case csidl::Personal:
        return stripSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    case csidl::Startup: return stripSeparator(configHome + QStringLiteral("/autostart"));
    case csidl::AppData: return stripSeparator(configHome);
    case csidl::LocalAppData: return stripSeparator(dataHome);
    // Differs from LocalAppData only when ALLUSERSPROFILE is set; otherwise both come from
    // XDG_DATA_HOME or ~/.local/share.
    case csidl::CommonAppData: return stripSeparator(AllUsersProfile());
    case csidl::Windows: return QStringLiteral("/usr");
    case csidl::System: return QStringLiteral("/usr/bin");
    case csidl::ProgramFiles: return QStringLiteral("/opt");
    default: return QString();
    }
}
