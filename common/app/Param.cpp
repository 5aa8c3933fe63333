/*
 * Reads and writes string values in a registry addressed by root name, key path and value name.
 * Both accessors take the same steps: resolve the root, open the key, then access the value,
 * showing the registry's pending notices after each of the last two. A bad root or a failed open
 * ends in a message box, while a value of the wrong type or a failed write throws OrvikError.
 */
#include "Param.h"

#include "Errors.h"
#include "MessageBox.h"
#include "Paths.h"

#include <QApplication>
#include <QDir>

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

} // namespace

bool RootKey(const QString &St, registry::Hive *hive)
{
    using registry::Hive;
    static const std::pair<const char *, Hive> roots[] = {
        {"HKEY_LOCAL_MACHINE", Hive::LocalMachine}, {"HKEY_CURRENT_USER", Hive::CurrentUser},
        {"HKEY_USERS", Hive::Users},                 {"HKEY_CURRENT_CONFIG", Hive::CurrentConfig},
        {"HKEY_CLASSES_ROOT", Hive::ClassesRoot}};
    // An unknown name still stores CurrentUser in `hive`, so callers must test the return value
    // before using it.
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
    // Shown before the result is tested, so notices appear even when the open fails, ahead of the
    // general error.
    reportRegistryNotices();
    if (!opened) {
        registryError(QStringLiteral("Ошибка открытия ключа ресстра!"));
        return QString();
    }
    const auto value = registry::ReadValue(hive, Path.toStdString(), Parametr.toStdString());
    reportRegistryNotices();
    // A missing value gives no message, and the caller cannot tell it from a value stored as empty
    // text.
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
    // Unlike a failed open, which returns normally after its box, this failure reaches the caller.
    if (!written)
        throw OrvikError(QStringLiteral("Ошибка записи значения '%1'").arg(Parametr));
}

QString GetSpecialFolderPath(int folder)
{
    // Passing through UTF-8 keeps non-ASCII folder names independent of the locale's encoding.
    const std::u8string path = folders::SpecialFolder(folder).u8string();
    return QDir::toNativeSeparators(
        QString::fromUtf8(reinterpret_cast<const char *>(path.data()), qsizetype(path.size())));
}
