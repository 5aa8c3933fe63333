// The registry's hive reader: a hive file of any content is read or kept aside as damaged (with
// a notice), never written over; afterwards a value written reads back equal.
#include "FuzzSupport.h"
#include "Registry.h"

#include <QDir>
#include <QFile>

namespace {
QString g_folder;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // One store folder for the run, emptied before each input.
    g_folder = fuzz::FreshFolder() + QStringLiteral("/../registry");
    g_folder = QDir::cleanPath(g_folder);
    qputenv("ORVIK_REGISTRY_DIR", QFile::encodeName(g_folder));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = g_folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString hive = folder + QStringLiteral("/HKEY_CURRENT_USER.json");
    const QByteArray bytes = fuzz::Bytes(data, size);
    fuzz::WriteFile(hive, bytes);

    using registry::Hive;
    const std::string key = "Software\\Orvik\\OGE";
    (void)registry::KeyExists(Hive::CurrentUser, "Software");
    (void)registry::ReadValue(Hive::CurrentUser, key, "Path");
    (void)registry::ReadValue(Hive::CurrentUser, "", "");
    const bool damaged = !registry::TakeNotices().empty();
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    if (damaged) {
        // Kept aside byte for byte; no hive in its place until a write.
        FUZZ_CHECK(files.size() == 1 && files[0].startsWith(QStringLiteral("HKEY_CURRENT_USER.json.damaged-")),
                   files.join(QLatin1Char(' ')));
        QFile aside(folder + QLatin1Char('/') + files[0]);
        FUZZ_CHECK(aside.open(QIODevice::ReadOnly) && aside.readAll() == bytes, aside.fileName());
    } else {
        FUZZ_CHECK(files == QStringList{QStringLiteral("HKEY_CURRENT_USER.json")}, files.join(QLatin1Char(' ')));
    }

    const registry::Value value{registry::ValueType::String, "C:\\Program Files\\Орвик"};
    FUZZ_CHECK(registry::WriteValue(Hive::CurrentUser, key, "path", value), QString());
    const std::optional<registry::Value> back = registry::ReadValue(Hive::CurrentUser, "software\\ORVIK\\oge", "PATH");
    FUZZ_CHECK(back && back->data == value.data && back->type == value.type, QString());
    FUZZ_CHECK(registry::TakeNotices().empty(), QString());
    return 0;
}
