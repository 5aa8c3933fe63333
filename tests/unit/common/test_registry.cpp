#include "Param.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
struct RegistryFixture : ::testing::Test {
    ScratchEnvironment env;
    MessageBoxRecorder boxes;
};
const QString kHkcu = QStringLiteral("HKEY_CURRENT_USER");
} // namespace

TEST_F(RegistryFixture, RootNamesAreMatchedExactly)
{
    for (const char *name : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS",
                             "HKEY_CURRENT_CONFIG", "HKEY_CLASSES_ROOT"})
        EXPECT_TRUE(RootKey(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(RootKey("hkey_current_user"));
    EXPECT_FALSE(RootKey("HKCU"));
}

TEST_F(RegistryFixture, LowerCaseRootShowsItsErrorAndReturnsEmpty)
{
    RegWriteKeyString(kHkcu, "Software\\Test", "Value", "x");
    boxes.boxes.clear();
    EXPECT_EQ(RegReadKeyString("hkey_current_user", "Software\\Test", "Value"), "");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Ошибка назначения ключа ресстра!"));
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);

    RegWriteKeyString("HKCU", "Software\\Test", "Value", "y");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("Ошибка назначения ключа ресстра!"));
}

TEST_F(RegistryFixture, MissingKeyIsCreatedWithoutAMessage)
{
    const QString path = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    EXPECT_FALSE(registry::KeyExists(registry::Hive::CurrentUser, path));
    EXPECT_EQ(RegReadKeyString(kHkcu, path, "Programs"), "");
    EXPECT_TRUE(registry::KeyExists(registry::Hive::CurrentUser, path));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RegistryFixture, ValuesRoundTripAndKeysMatchWithoutCase)
{
    RegWriteKeyString(kHkcu, "Software\\Microsoft\\Shell Folders", "Desktop", QStringLiteral("/home/ученик/Desktop"));
    EXPECT_EQ(RegReadKeyString(kHkcu, "software\\MicroSoft\\shell folders", "DESKTOP"),
              QStringLiteral("/home/ученик/Desktop"));
    EXPECT_EQ(RegReadKeyString(kHkcu, "Software\\Microsoft\\Shell Folders", "Nothing"), "");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RegistryFixture, DeletingAKeyRemovesItsWholeTreeOnly)
{
    RegWriteKeyString(kHkcu, "Software\\Uninstall\\Orvik", "DisplayName", "x");
    RegWriteKeyString(kHkcu, "Software\\Uninstall\\Orvik\\Sub\\Deeper", "v", "y");
    RegWriteKeyString(kHkcu, "Software\\Uninstall\\Other", "v", "z");
    EXPECT_TRUE(registry::DeleteKeyTree(registry::Hive::CurrentUser, "software\\uninstall\\ORVIK"));
    EXPECT_FALSE(registry::KeyExists(registry::Hive::CurrentUser, "Software\\Uninstall\\Orvik\\Sub"));
    EXPECT_FALSE(registry::KeyExists(registry::Hive::CurrentUser, "Software\\Uninstall\\Orvik"));
    EXPECT_EQ(RegReadKeyString(kHkcu, "Software\\Uninstall\\Other", "v"), "z");
    EXPECT_FALSE(registry::DeleteKeyTree(registry::Hive::CurrentUser, "Software\\Uninstall\\Orvik"));
}

TEST_F(RegistryFixture, HivesAreSeparateAndNonStringValuesRaise)
{
    RegWriteKeyString("HKEY_LOCAL_MACHINE", "Software\\X", "v", "machine");
    EXPECT_EQ(RegReadKeyString(kHkcu, "Software\\X", "v"), "");
    EXPECT_EQ(RegReadKeyString("HKEY_LOCAL_MACHINE", "Software\\X", "v"), "machine");
    registry::WriteValue(registry::Hive::CurrentUser, "Software\\X", "bin", {registry::ValueType::Other, "01"});
    EXPECT_THROW(RegReadKeyString(kHkcu, "Software\\X", "bin"), std::exception);
}

TEST_F(RegistryFixture, AStoreThatCannotBeWrittenShowsTheOpenError)
{
    qputenv("ORVIK_REGISTRY_DIR", "/proc/orvik-no-such-place");
    EXPECT_EQ(RegReadKeyString(kHkcu, "Software\\New", "v"), "");
    RegWriteKeyString(kHkcu, "Software\\New", "v", "x");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Ошибка открытия ключа ресстра!"));
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("Ошибка записи значения реестра!"));
}

TEST(SpecialFolders, KnownIdentifiersGiveFoldersWithoutTrailingSeparator)
{
    for (int id : {csidl::Desktop, csidl::Programs, csidl::AppData, csidl::LocalAppData,
                   csidl::Windows, csidl::CommonAppData}) {
        const QString path = GetSpecialFolderPath(id);
        EXPECT_FALSE(path.isEmpty()) << id;
        EXPECT_FALSE(path.endsWith('/')) << id;
    }
    EXPECT_EQ(GetSpecialFolderPath(0x7777), "");
}
