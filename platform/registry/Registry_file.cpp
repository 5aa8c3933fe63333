/*
 * Keeps each registry hive as a JSON file and serves a key operation by loading the whole file,
 * walking to the key and, for a change, writing the whole file again. The walk yields copies of
 * the objects from the root down to the key, together with their stored names. Because these are
 * copies, an edit reaches the file only after rebuild has folded them into a new root for
 * saveHive. Between calls only the list of notices stays in memory, filled while loading and
 * emptied by TakeNotices.
 */
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>

#include "FilesReplace.h"

#include <cstdio>
#include <sys/stat.h>
#include <QStringList>

namespace registry {
namespace {

// A key is {"keys": {name: key, ...}, "values": {name: {"type": t, "data": d}, ...}}.
const QString kKeys = QStringLiteral("keys");
const QString kValues = QStringLiteral("values");

QString hiveFileName(Hive hive)
{
    // These names tie a hive to its file on disk; after a change to one, the existing file would
    // no longer be found and the hive would look empty.
    switch (hive) {
    case Hive::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE.json");
    case Hive::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER.json");
    case Hive::Users: return QStringLiteral("HKEY_USERS.json");
    case Hive::CurrentConfig: return QStringLiteral("HKEY_CURRENT_CONFIG.json");
    case Hive::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT.json");
    }
    return QString();
}

QString storeFolder();
QString hivePath(Hive hive) { return storeFolder() + QLatin1Char('/') + hiveFileName(hive); }

// Returns the one list by reference, so that callers append to it or swap it out directly. The
// language guards only its construction against concurrent use, not later changes.
QStringList &pendingNotices()
{
    static QStringList notices;
    return notices;
}

// A key object's "keys" is an object of key objects and its "values" an object of value
// objects. Anything else there is damage that a write would silently drop.
bool isValidKey(const QJsonObject &key, int depth = 0)
{
    // The root has depth 0, so a key 512 levels down passes and one at 513 makes the whole hive
    // count as damaged. This bounds the recursion.
    if (depth > 512)
        return false;
    for (auto it = key.begin(); it != key.end(); ++it) {
        if (it.key() == kKeys) {
            if (!it.value().isObject())
                return false;
            // The named copy keeps begin() and end() on one object; two separate toObject() calls
            // would give iterators of different temporaries.
            const QJsonObject children = it.value().toObject();
            for (auto c = children.begin(); c != children.end(); ++c)
                if (!c.value().isObject() || !isValidKey(c.value().toObject(), depth + 1))
                    return false;
        } else if (it.key() == kValues) {
            if (!it.value().isObject())
                return false;
            // Only the outer shape of a value is checked. A missing or odd "type" or "data" inside
            // it is left to ReadValue, which has a fallback for both.
            const QJsonObject values = it.value().toObject();
            for (auto v = values.begin(); v != values.end(); ++v)
                if (!v.value().isObject())
                    return false;
        }
        // Other members mean nothing to us; they are kept as they are.
    }
    return true;
}

// Moves a damaged hive file aside under a name that says so; the new name, or empty.
QString keepAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The stamp counts whole seconds, so a second file put aside within the same second takes the
    // suffix "-1", the next one "-2".
    for (int n = 0; n < 1000; ++n) {
        const QString aside = path + QStringLiteral(".damaged-") + stamp
            + (n ? QStringLiteral("-%1").arg(n) : QString());
        // lstat also sees a link whose target is gone. The name must be free, because rename would
        // silently replace a file standing there.
        struct stat st {};
        if (::lstat(QFile::encodeName(aside).constData(), &st) == 0)
            continue;
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0)
            return aside;
        // Only a taken name leads to another try. A failed rename ends the search, and the file
        // stays where it was.
        return QString();
    }
    return QString();
}

// Loads the hive. A missing file is an empty hive; a file that cannot be read fails (it is
// never replaced); a file that cannot be parsed is kept aside, reported, and an empty hive
// is used instead.
bool loadHive(Hive hive, QJsonObject &root)
{
    // Cleared first, so that on each way out the caller holds either an empty object or a fully
    // checked one.
    root = QJsonObject();
    const QString path = hivePath(hive);
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own. Without this check a read cut short would be
    // parsed as damage, and a sound file would be moved aside.
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    QString problem;
    // An empty problem text stands for success below. A file whose top level is an array parses
    // without error and is caught by the second test instead.
    if (parse.error != QJsonParseError::NoError)
        problem = QStringLiteral("%1 (позиция %2)").arg(parse.errorString()).arg(parse.offset);
    else if (!doc.isObject() || !isValidKey(doc.object()))
        problem = QStringLiteral("недопустимое строение разделов");
    if (problem.isEmpty()) {
        root = doc.object();
        return true;
    }
    const QString aside = keepAside(path);
    if (aside.isEmpty()) {
        pendingNotices() << QStringLiteral("Файл реестра «%1» повреждён: %2. Отложить его не удалось, "
                                           "он оставлен без изменений.")
                                .arg(QDir::toNativeSeparators(path), problem);
        // Failing here keeps a writing caller from reaching saveHive, which would replace the
        // damaged file still in place.
        return false;
    }
    // This form of arg() fills all the markers in one pass, so a "%2" inside a path is not taken
    // for a marker.
    pendingNotices() << QStringLiteral("Файл реестра «%1» повреждён: %2. Он сохранён как «%3», "
                                       "работа продолжена с пустым разделом.")
                            .arg(QDir::toNativeSeparators(path), problem,
                                 QDir::toNativeSeparators(aside));
    // The root is still empty: a read now finds nothing, and a write starts a new file under the
    // old name.
    return true;
}

bool saveHive(Hive hive, const QJsonObject &root)
{
    // The folder is made only on saving, so looking up a key in a missing hive creates nothing.
    // mkpath also succeeds when the folder exists.
    if (!QDir().mkpath(storeFolder()))
        return false;
    return ReplaceFileContents(hivePath(hive), QJsonDocument(root).toJson(QJsonDocument::Indented));
}

// Both slashes separate and empty parts vanish: "A/B\\C\" gives A, B, C. An empty list means the
// root of the hive, so a key name can never contain a slash.
QStringList splitPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The stored spelling of `name` among the object's keys, or a null string.
QString storedName(const QJsonObject &object, const QString &name)
{
    // A null result means no match; callers test isNull because an empty string can itself be the
    // name of a value. If two spellings differ only by case, the first in the object's order wins.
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
    // On success chain holds one entry more than names, and chain[i] is the child called names[i -
    // 1] of chain[i - 1]. With no parts it is the root alone. After a false return it covers only
    // the levels that were found.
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
        // The stored spelling is recorded, not the caller's; otherwise rebuild would insert a
        // second key that differs only by case. For a new key the lookup below yields an empty
        // object, which becomes that key.
        names.append(name);
        chain.append(children.value(name).toObject());
    }
    return true;
}

// Writes the chain back into its parents and returns the new root.
QJsonObject rebuild(QList<QJsonObject> chain, const QStringList &names)
{
    // Goes from the deepest level up, since a parent must receive its child in finished form. For
    // names A, B: chain[2] goes into chain[1] as B, then chain[1] into the root as A. Siblings
    // survive because each insert starts from the parent's present children.
    for (qsizetype i = chain.size() - 1; i > 0; --i) {
        QJsonObject children = chain[i - 1].value(kKeys).toObject();
        children.insert(names[i - 1], chain[i]);
        chain[i - 1].insert(kKeys, children);
    }
    return chain.first();
}

QString q(const std::string &utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

QString storeFolder()
{
    // Read anew on each call, so a change of the environment takes effect at once. A variable that
    // is set but empty counts as not set.
    QString folder = qEnvironmentVariable("ORVIK_REGISTRY_DIR");
    if (folder.isEmpty()) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty())
            config = QDir::homePath() + QStringLiteral("/.config");
        folder = config + QStringLiteral("/OrvikRegistry");
    }
    return folder;
}

} // namespace

std::vector<std::string> TakeNotices()
{
    QStringList notices;
    // The swap leaves the shared list empty, so each notice is handed out once.
    notices.swap(pendingNotices());
    std::vector<std::string> out;
    for (const QString &notice : notices)
        out.push_back(notice.toStdString());
    return out;
}

std::string StoreFolder() { return storeFolder().toStdString(); }

bool OpenKey(Hive hive, const std::string &pathText, bool create)
{
    const QString path = q(pathText);
    QList<QJsonObject> chain;
    QStringList names;
    bool changed = false;
    QJsonObject root;
    if (!loadHive(hive, root))
        return false;
    if (!walk(root, splitPath(path), create, chain, names, changed))
        return false;
    // An unchanged walk without a file means an empty path on an empty hive; the save below then
    // creates the file, even when create is false.
    if (!changed && QFile::exists(hivePath(hive)))
        return true;
    return saveHive(hive, rebuild(chain, names));
}

bool KeyExists(Hive hive, const std::string &pathText)
{
    const QString path = q(pathText);
    QList<QJsonObject> chain;
    QStringList names;
    bool changed = false;
    QJsonObject root;
    // False also covers a hive that could not be loaded, so it does not prove that the key is
    // absent.
    return loadHive(hive, root) && walk(root, splitPath(path), false, chain, names, changed);
}

std::optional<Value> ReadValue(Hive hive, const std::string &pathText, const std::string &nameText)
{
    const QString path = q(pathText);
    const QString name = q(nameText);
    QList<QJsonObject> chain;
    QStringList names;
    bool changed = false;
    QJsonObject root;
    if (!loadHive(hive, root) || !walk(root, splitPath(path), false, chain, names, changed))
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
    // Going through a variant turns a JSON number into text, 5 into "5", where a direct toString()
    // would give an empty string. Missing data also ends as an empty string.
    out.data = v.value(QStringLiteral("data")).toVariant().toString().toStdString();
    return out;
}

bool WriteValue(Hive hive, const std::string &pathText, const std::string &nameText, const Value &value)
{
    const QString path = q(pathText);
    const QString name = q(nameText);
    QList<QJsonObject> chain;
    QStringList names;
    bool changed = false;
    QJsonObject root;
    if (!loadHive(hive, root))
        return false;
    // With create set, walk has no failing path, so its result needs no test.
    walk(root, splitPath(path), true, chain, names, changed);
    QJsonObject values = chain.last().value(kValues).toObject();
    // Reusing the stored spelling makes this an overwrite; inserting under the caller's spelling
    // could leave two values that differ only by case.
    QString stored = storedName(values, name);
    if (stored.isNull())
        stored = name;
    QJsonObject v;
    v.insert(QStringLiteral("type"), value.type == ValueType::String         ? QStringLiteral("REG_SZ")
                                     : value.type == ValueType::ExpandString ? QStringLiteral("REG_EXPAND_SZ")
                                                                             : QStringLiteral("REG_BINARY"));
    v.insert(QStringLiteral("data"), q(value.data));
    values.insert(stored, v);
    chain.last().insert(kValues, values);
    return saveHive(hive, rebuild(chain, names));
}

bool DeleteKeyTree(Hive hive, const std::string &pathText)
{
    const QString path = q(pathText);
    const QStringList parts = splitPath(path);
    if (parts.isEmpty())
        return false;
    QList<QJsonObject> chain;
    QStringList names;
    bool changed = false;
    QJsonObject root;
    if (!loadHive(hive, root) || !walk(root, parts, false, chain, names, changed))
        return false;
    // Chain and names are shortened together, which keeps them in step for rebuild and leaves the
    // parent last. The refusal of an empty path above guarantees that there is a parent. Sub-keys
    // go too, as they are nested inside the removed object.
    chain.removeLast();
    const QString last = names.takeLast();
    QJsonObject children = chain.last().value(kKeys).toObject();
    children.remove(last);
    chain.last().insert(kKeys, children);
    return saveHive(hive, rebuild(chain, names));
}

} // namespace registry
