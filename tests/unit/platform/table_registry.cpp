// The registry, the same table against each system's back end (our hive files on Linux, the
// system's registry on Windows). Every case works below a key of its own that it deletes.
#include "PlatformTest.h"
#include "Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using registry::Hive;
using registry::ValueType;

namespace {
// Gives each test a key with a random name and runs opening, writing, reading and deleting against
// it. Off Windows, SetUp must point ORVIK_REGISTRY_DIR at the temporary folder before the first
// registry call. TearDown deletes the key in both hives before it unsets the variable, so the
// deletes still reach that folder. Tests build their key names with key(), which keeps them below
// base.
struct RegistryTable : ::testing::Test {
    void SetUp() override
    {
#ifndef _WIN32
        // Our hive files go into the test's own folder.
        ::setenv("ORVIK_REGISTRY_DIR", platformtest::PathUtf8(store.path()).c_str(), 1);
#endif
        // On Windows this is the user's real registry, so the random number keeps runs at the same
        // time, or remains of a broken run, from meeting.
        base = "Software\\OrvikTableTest" + std::to_string(std::random_device()());
    }
    void TearDown() override
    {
        // The results are ignored: a test that wrote to one hive only has nothing to delete in the
        // other, and that gives false.
        registry::DeleteKeyTree(Hive::CurrentUser, base);
        registry::DeleteKeyTree(Hive::LocalMachine, base);
#ifndef _WIN32
        ::unsetenv("ORVIK_REGISTRY_DIR");
#endif
    }
    std::string key(const std::string &sub) const { return base + "\\" + sub; }
    // GoogleTest builds a new fixture object for each test, so each starts with an empty folder,
    // which lasts until after TearDown.
    platformtest::TempFolder store;
    std::string base;
};
} // namespace

TEST_F(RegistryTable, KeysAreMadeOnlyWhenAsked)
{
    EXPECT_FALSE(registry::KeyExists(Hive::CurrentUser, key("Shell Folders")));
    // With false as the last argument a missing key stays missing; the next line makes it with
    // true.
    EXPECT_FALSE(registry::OpenKey(Hive::CurrentUser, key("Shell Folders"), false));
    EXPECT_TRUE(registry::OpenKey(Hive::CurrentUser, key("Shell Folders"), true));
    EXPECT_TRUE(registry::KeyExists(Hive::CurrentUser, key("Shell Folders")));
    EXPECT_TRUE(registry::KeyExists(Hive::CurrentUser, key("shell folders")));
    // A value missing from an existing key gives no value, which differs from a value holding an
    // empty string.
    EXPECT_FALSE(registry::ReadValue(Hive::CurrentUser, key("Shell Folders"), "Programs").has_value());
}

TEST_F(RegistryTable, StringValuesRoundTripAndNamesMatchWithoutCase)
{
    const std::pair<std::string, std::string> values[] = {
        {"Desktop", "C:\\Users\\ученик\\Desktop"},
        {"Empty", ""},
        {"Имя значения", "Значение с пробелами и \"кавычками\""},
        {"Long", std::string(5000, 'z')},
    };
    // No key is opened first: WriteValue has to make "Microsoft" and "Shell Folders" by itself.
    for (const auto &[name, data] : values)
        ASSERT_TRUE(registry::WriteValue(Hive::CurrentUser, key("Microsoft\\Shell Folders"), name,
                                         {ValueType::String, data}))
            << name;
    for (const auto &[name, data] : values) {
        const auto read = registry::ReadValue(Hive::CurrentUser, key("microsoft\\SHELL FOLDERS"), name);
        // ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(read.has_value()) << name;
        EXPECT_EQ(read->type, ValueType::String);
        EXPECT_EQ(read->data, data) << name;
    }
    EXPECT_EQ(registry::ReadValue(Hive::CurrentUser, key("Microsoft\\Shell Folders"), "DESKTOP")->data,
              values[0].second);
    // A second write replaces the value.
    registry::WriteValue(Hive::CurrentUser, key("Microsoft\\Shell Folders"), "desktop", {ValueType::String, "new"});
    // Written as "desktop" and read as "Desktop": the write must hit the existing value and not
    // add a second one that differs in case.
    EXPECT_EQ(registry::ReadValue(Hive::CurrentUser, key("Microsoft\\Shell Folders"), "Desktop")->data, "new");

    registry::WriteValue(Hive::CurrentUser, key("X"), "expand", {ValueType::ExpandString, "%TEMP%\\x"});
    const auto expand = registry::ReadValue(Hive::CurrentUser, key("X"), "expand");
    ASSERT_TRUE(expand.has_value());
    EXPECT_EQ(expand->type, ValueType::ExpandString);
    // The variable comes back as written; reading does not expand it.
    EXPECT_EQ(expand->data, "%TEMP%\\x");
    registry::WriteValue(Hive::CurrentUser, key("X"), "bin", {ValueType::Other, "01"});
    EXPECT_EQ(registry::ReadValue(Hive::CurrentUser, key("X"), "bin")->type, ValueType::Other);
}

TEST_F(RegistryTable, HivesAreSeparate)
{
    // The key and value names are the same in both hives, so only the hive argument can tell them
    // apart.
    registry::WriteValue(Hive::LocalMachine, key("X"), "v", {ValueType::String, "machine"});
    EXPECT_FALSE(registry::ReadValue(Hive::CurrentUser, key("X"), "v").has_value());
    EXPECT_EQ(registry::ReadValue(Hive::LocalMachine, key("X"), "v")->data, "machine");
}

TEST_F(RegistryTable, DeletingAKeyRemovesItsWholeTreeOnly)
{
    registry::WriteValue(Hive::CurrentUser, key("Uninstall\\Orvik"), "DisplayName", {ValueType::String, "x"});
    // "Sub" gets no value of its own; it exists only as the parent of "Deeper", and must go with
    // the tree too.
    registry::WriteValue(Hive::CurrentUser, key("Uninstall\\Orvik\\Sub\\Deeper"), "v", {ValueType::String, "y"});
    registry::WriteValue(Hive::CurrentUser, key("Uninstall\\Other"), "v", {ValueType::String, "z"});
    // Deleting matches names without case as well.
    EXPECT_TRUE(registry::DeleteKeyTree(Hive::CurrentUser, key("uninstall\\ORVIK")));
    EXPECT_FALSE(registry::KeyExists(Hive::CurrentUser, key("Uninstall\\Orvik\\Sub")));
    EXPECT_FALSE(registry::KeyExists(Hive::CurrentUser, key("Uninstall\\Orvik")));
    EXPECT_TRUE(registry::KeyExists(Hive::CurrentUser, key("Uninstall")));
    // The sibling below the same parent keeps its value.
    EXPECT_EQ(registry::ReadValue(Hive::CurrentUser, key("Uninstall\\Other"), "v")->data, "z");
    EXPECT_FALSE(registry::DeleteKeyTree(Hive::CurrentUser, key("Uninstall\\Orvik")));
    // An empty path would mean the hive itself, so it must be refused; otherwise everything the
    // user has there would go.
    EXPECT_FALSE(registry::DeleteKeyTree(Hive::CurrentUser, ""));
}
