/*
 * Checks the registry functions that take a root name as text, together with the registry layer
 * beneath them and the JSON file that holds each hive. Calls go from the text functions through a
 * hive and a key path to the file in the store folder, and some tests enter at the lower layer or
 * plant the file themselves. Errors reach the user as message boxes, which a recorder collects so
 * that their number, text and icon can be compared. Reading is not free of effects: a read of a
 * missing key creates it, which decides the order of several checks.
 */
#include "Param.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
struct RegistryFixture : ::testing::Test {
    ScratchEnvironment env;
    // The boxes add up during a test, so a test that counts them either clears the list first or
    // counts on from the earlier ones.
    MessageBoxRecorder boxes;
};
const QString kHkcu = QStringLiteral("HKEY_CURRENT_USER");
} // namespace

TEST_F(RegistryFixture, RootNamesAreMatchedExactly)
{
    for (const char *name : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS",
                             "HKEY_CURRENT_CONFIG", "HKEY_CLASSES_ROOT"})
        EXPECT_TRUE(RootKey(QString::fromLatin1(name))) << name;
    // Root names are compared with case and have no short forms, unlike key and value names, where
    // case is ignored.
    EXPECT_FALSE(RootKey("hkey_current_user"));
    EXPECT_FALSE(RootKey("HKCU"));
}

TEST_F(RegistryFixture, LowerCaseRootShowsItsErrorAndReturnsEmpty)
{
    // The value exists under the right root name, so the empty result below can only come from the
    // refused name.
    RegWriteKeyString(kHkcu, "Software\\Test", "Value", "x");
    boxes.boxes.clear();
    EXPECT_EQ(RegReadKeyString("hkey_current_user", "Software\\Test", "Value"), "");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Ошибка назначения ключа ресстра!"));
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);

    RegWriteKeyString("HKCU", "Software\\Test", "Value", "y");
    // The list was not cleared after the read, so the failed write adds the second box, at index
    // 1.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("Ошибка назначения ключа ресстра!"));
}

TEST_F(RegistryFixture, MissingKeyIsCreatedWithoutAMessage)
{
    const QString path = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    // This check has to come before the read, because the read creates the key.
    EXPECT_FALSE(registry::KeyExists(registry::Hive::CurrentUser, path.toStdString()));
    EXPECT_EQ(RegReadKeyString(kHkcu, path, "Programs"), "");
    EXPECT_TRUE(registry::KeyExists(registry::Hive::CurrentUser, path.toStdString()));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RegistryFixture, ValuesRoundTripAndKeysMatchWithoutCase)
{
    RegWriteKeyString(kHkcu, "Software\\Microsoft\\Shell Folders", "Desktop", QStringLiteral("/home/ученик/Desktop"));
    EXPECT_EQ(RegReadKeyString(kHkcu, "software\\MicroSoft\\shell folders", "DESKTOP"),
              QStringLiteral("/home/ученик/Desktop"));
    // A missing value in an existing key gives an empty string and no box, so a caller cannot tell
    // it from a value that is empty.
    EXPECT_EQ(RegReadKeyString(kHkcu, "Software\\Microsoft\\Shell Folders", "Nothing"), "");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RegistryFixture, DeletingAKeyRemovesItsWholeTreeOnly)
{
    RegWriteKeyString(kHkcu, "Software\\Uninstall\\Orvik", "DisplayName", "x");
    RegWriteKeyString(kHkcu, "Software\\Uninstall\\Orvik\\Sub\\Deeper", "v", "y");
    RegWriteKeyString(kHkcu, "Software\\Uninstall\\Other", "v", "z");
    // The path is given in another case than the keys were written in, and the result is true
    // because there was something to delete.
    EXPECT_TRUE(registry::DeleteKeyTree(registry::Hive::CurrentUser, "software\\uninstall\\ORVIK"));
    // KeyExists is used here because RegReadKeyString would create the deleted key again, and the
    // last deletion would then find something.
    EXPECT_FALSE(registry::KeyExists(registry::Hive::CurrentUser, "Software\\Uninstall\\Orvik\\Sub"));
    EXPECT_FALSE(registry::KeyExists(registry::Hive::CurrentUser, "Software\\Uninstall\\Orvik"));
    EXPECT_EQ(RegReadKeyString(kHkcu, "Software\\Uninstall\\Other", "v"), "z");
    // Deleting a key that is gone gives false rather than an error.
    EXPECT_FALSE(registry::DeleteKeyTree(registry::Hive::CurrentUser, "Software\\Uninstall\\Orvik"));
}

TEST_F(RegistryFixture, HivesAreSeparateAndNonStringValuesRaise)
{
    // The same path and value name are used in both hives, so a mix-up would show as "machine" in
    // the wrong one.
    RegWriteKeyString("HKEY_LOCAL_MACHINE", "Software\\X", "v", "machine");
    EXPECT_EQ(RegReadKeyString(kHkcu, "Software\\X", "v"), "");
    EXPECT_EQ(RegReadKeyString("HKEY_LOCAL_MACHINE", "Software\\X", "v"), "machine");
    // The text functions write only strings, so a value of another type has to be stored through
    // the lower layer.
    registry::WriteValue(registry::Hive::CurrentUser, "Software\\X", "bin", {registry::ValueType::Other, "01"});
    // A value of the wrong type raises an exception, unlike a bad root name or a store that cannot
    // be opened, which show a box.
    EXPECT_THROW(RegReadKeyString(kHkcu, "Software\\X", "bin"), std::exception);
}

TEST_F(RegistryFixture, AStoreThatCannotBeWrittenShowsTheOpenError)
{
    // No folder can be created under /proc, not even by root, so the store cannot come into being
    // whoever runs the test.
    qputenv("ORVIK_REGISTRY_DIR", "/proc/orvik-no-such-place");
    // Even a read fails here with a box, since it has to create the missing key.
    EXPECT_EQ(RegReadKeyString(kHkcu, "Software\\New", "v"), "");
    RegWriteKeyString(kHkcu, "Software\\New", "v", "x");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Ошибка открытия ключа ресстра!"));
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("Ошибка записи значения реестра!"));
}

TEST_F(RegistryFixture, ADamagedHiveIsKeptAsideReportedAndReplacedByAnEmptyOne)
{
    const QString store = QString::fromStdString(registry::StoreFolder());
    const QString hive = store + QStringLiteral("/HKEY_CURRENT_USER.json");
    // Unparsable text, a hive that is no key object, and one whose key holds no key object:
    // each would lose every key if a write simply replaced it.
    const QByteArray damaged[] = {
        R"({"keys": {"Software": {"values": {"a": {"type": "REG_SZ", "data": "1"}})",
        R"([1, 2, 3])",
        R"({"keys": {"Software": "not a key"}})",
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.constData());
        // Each round starts with an empty store, otherwise the copies set aside in earlier rounds
        // would be counted below.
        QDir(store).removeRecursively();
        WriteFileBytes(hive, bytes);
        boxes.boxes.clear();
        RegWriteKeyString(kHkcu, "Software\\New", "v", "x");
        ASSERT_EQ(boxes.boxes.size(), 1u);
        // Only the start is compared because the message goes on with the names of the hive file
        // and of the copy set aside.
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("Ошибка открытия ключа ресстра!")));
        EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("HKEY_CURRENT_USER.json")));
        EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
        // The damaged file is kept, byte for byte, under a name that says so.
        const QStringList aside = QDir(store).entryList({QStringLiteral("HKEY_CURRENT_USER.json.damaged-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.contains(aside[0]));
        EXPECT_EQ(ReadFileBytes(store + QLatin1Char('/') + aside[0]), bytes);
        // The program goes on with a fresh hive.
        EXPECT_EQ(RegReadKeyString(kHkcu, "Software\\New", "v"), "x");
        // Still one box: the read above meets the fresh hive, so the damage is reported once and
        // not at every access.
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
}

TEST_F(RegistryFixture, AWriteKeepsEveryOtherKeyAndNeverWritesThroughALink)
{
    const QString store = QString::fromStdString(registry::StoreFolder());
    QDir().mkpath(store);
    // The file holds a field outside the key tree and a number value. A write that kept only the
    // strings it understands would lose both.
    WriteFileBytes(store + QStringLiteral("/HKEY_CURRENT_USER.json"),
                   R"({"note": "kept", "keys": {"Software": {"keys": {"Keep": {"values": {"a": {"type": "REG_SZ", "data": "1"},
                      "n": {"type": "REG_DWORD", "data": 7}}}}}}})");
    RegWriteKeyString(kHkcu, "Software\\Other", "v", "x");
    EXPECT_TRUE(ReadFileBytes(store + QStringLiteral("/HKEY_CURRENT_USER.json")).contains("kept"));
    EXPECT_EQ(RegReadKeyString(kHkcu, "Software\\Keep", "a"), "1");
    // The number is read through the lower layer, which hands its data over as text.
    // RegReadKeyString is meant for strings.
    EXPECT_EQ(registry::ReadValue(registry::Hive::CurrentUser, "Software\\Keep", "n")->data, "7");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();

    // A link planted where a hive goes is replaced; the file it points to stays as it was.
    const QString outside = env.root() + QStringLiteral("/outside.json");
    WriteFileBytes(outside, "{}");
    ASSERT_TRUE(QFile::link(outside, store + QStringLiteral("/HKEY_USERS.json")));
    // HKEY_USERS has only the link in place of its file, so this write meets the link directly.
    RegWriteKeyString("HKEY_USERS", "S", "v", "x");
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("{}"));
    EXPECT_FALSE(QFileInfo(store + QStringLiteral("/HKEY_USERS.json")).isSymLink());
    EXPECT_EQ(RegReadKeyString("HKEY_USERS", "S", "v"), "x");
}

TEST(SpecialFolders, KnownIdentifiersGiveFoldersWithoutTrailingSeparator)
{
    for (int id : {csidl::Desktop, csidl::Programs, csidl::AppData, csidl::LocalAppData,
                   csidl::Windows, csidl::CommonAppData}) {
        // Without a separator at the end, a file name can be joined on with exactly one.
        const QString path = GetSpecialFolderPath(id);
        EXPECT_FALSE(path.isEmpty()) << id;
        EXPECT_FALSE(path.endsWith('/')) << id;
    }
    // An unknown identifier gives an empty string, so a caller has to check for it before building
    // a path.
    EXPECT_EQ(GetSpecialFolderPath(0x7777), "");
}
