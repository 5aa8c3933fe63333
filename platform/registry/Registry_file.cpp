#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>

namespace registry {
namespace {

// A key is {"keys": {name: key, ...}, "values": {name: {"type": t, "data": d}, ...}}.
const QString kKeys = QStringLiteral("keys");
const QString kValues = QStringLiteral("values");

QString hiveFileName(Hive hive)
{
    switch (hive) {
    case Hive::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE.json");
    case Hive::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER.json");
    case Hive::Users: return QStringLiteral("HKEY_USERS.json");
    case Hive::CurrentConfig: return QStringLiteral("HKEY_CURRENT_CONFIG.json");
    case Hive::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT.json");
    }
    return QString();
}

QString hivePath(Hive hive) { return StoreFolder() + QLatin1Char('/') + hiveFileName(hive); }

QJsonObject loadHive(Hive hive)
{
    QFile file(hivePath(hive));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

bool saveHive(Hive hive, const QJsonObject &root)
{
    if (!QDir().mkpath(StoreFolder()))
        return false;
    QSaveFile file(hivePath(hive));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return file.commit();
}

QStringList splitPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The stored spelling of `name` among the object's keys, or a null string.
QString storedName(const QJsonObject &object, const QString &name)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        if (QString::compare(it.key(), name, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

// Walks to the key; returns false when a part is missing and create is false.
// `chain` receives the objects from the root down to the key.
bool walk(QJsonObject root, const QStringList &parts, bool create, QList<QJsonObject> &chain,
          QStringList &names, bool &changed)
{
    chain = {root};
    names.clear();
    for (const QString &part : parts) {
        QJsonObject children = chain.last().value(kKeys).toObject();
        QString name = storedName(children, part);
        if (name.isNull()) {
            if (!create)
                return false;
            name = part;
            changed = true;
        }
        names.append(name);
        chain.append(children.value(name).toObject());
    }
    return true;
}

// Writes the chain back into its parents and returns the new root.
QJsonObject rebuild(QList<QJsonObject> chain, const QStringList &names)
{
    for (qsizetype i = chain.size() - 1; i > 0; --i) {
        QJsonObject children = chain[i - 1].value(kKeys).toObject();
        children.insert(names[i - 1], chain[i]);
        chain[i - 1].insert(kKeys, children);
    }
    return chain.first();
}

} // namespace

QString StoreFolder()
{
    QString folder = qEnvironmentVariable("ORVIK_REGISTRY_DIR");
    if (folder.isEmpty()) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty())
            config = QDir::homePath() + QStringLiteral("/.config");
        folder = config + QStringLiteral("/OrvikRegistry");
    }
    return folder;
}

bool OpenKey(Hive hive, const QString &path, bool create)
{
    QList<QJsonObject> chain;
    QStringList names;
    bool changed = false;
    const QJsonObject root = loadHive(hive);
    if (!walk(root, splitPath(path), create, chain, names, changed))
        return false;
    if (!changed && QFile::exists(hivePath(hive)))
        return true;
    return saveHive(hive, rebuild(chain, names));
}

bool KeyExists(Hive hive, const QString &path)
{
    QList<QJsonObject> chain;
    QStringList names;
    bool changed = false;
    return walk(loadHive(hive), splitPath(path), false, chain, names, changed);
}

std::optional<Value> ReadValue(Hive hive, const QString &path, const QString &name)
{
    QList<QJsonObject> chain;
    QStringList names;
    bool changed = false;
    if (!walk(loadHive(hive), splitPath(path), false, chain, names, changed))
        return std::nullopt;
    const QJsonObject values = chain.last().value(kValues).toObject();
    const QString stored = storedName(values, name);
    if (stored.isNull())
        return std::nullopt;
    const QJsonObject v = values.value(stored).toObject();
    const QString type = v.value(QStringLiteral("type")).toString();
    Value out;
    out.type = type == QLatin1String("REG_SZ")          ? ValueType::String
               : type == QLatin1String("REG_EXPAND_SZ") ? ValueType::ExpandString
                                                        : ValueType::Other;
    out.data = v.value(QStringLiteral("data")).toVariant().toString();
    return out;
}

bool WriteValue(Hive hive, const QString &path, const QString &name, const Value &value)
{
    QList<QJsonObject> chain;
    QStringList names;
    bool changed = false;
    walk(loadHive(hive), splitPath(path), true, chain, names, changed);
    QJsonObject values = chain.last().value(kValues).toObject();
    QString stored = storedName(values, name);
    if (stored.isNull())
        stored = name;
    QJsonObject v;
    v.insert(QStringLiteral("type"), value.type == ValueType::String         ? QStringLiteral("REG_SZ")
                                     : value.type == ValueType::ExpandString ? QStringLiteral("REG_EXPAND_SZ")
                                                                             : QStringLiteral("REG_BINARY"));
    v.insert(QStringLiteral("data"), value.data);
    values.insert(stored, v);
    chain.last().insert(kValues, values);
    return saveHive(hive, rebuild(chain, names));
}

bool DeleteKeyTree(Hive hive, const QString &path)
{
    const QStringList parts = splitPath(path);
    if (parts.isEmpty())
        return false;
    QList<QJsonObject> chain;
    QStringList names;
    bool changed = false;
    if (!walk(loadHive(hive), parts, false, chain, names, changed))
        return false;
    chain.removeLast();
    const QString last = names.takeLast();
    QJsonObject children = chain.last().value(kKeys).toObject();
    children.remove(last);
    chain.last().insert(kKeys, children);
    return saveHive(hive, rebuild(chain, names));
}

} // namespace registry
