// Special folders and the folders the programs keep their data in, the same table against
// each system's back end.
#include "Folders.h"
#include "PlatformTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {
// Asks the folder functions for paths and mostly checks their form, since the real place differs
// between machines: not empty, absolute, no separator at the end. Only the ALLUSERSPROFILE test
// compares with an exact path, because it sets the variable itself and puts the old state back
// last.
bool endsWithSeparator(const fs::path &path)
{
    const std::string text = platformtest::PathUtf8(path);
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

// A null value removes the variable: _putenv_s does that when given an empty string, unsetenv does
// it elsewhere.
void setEnv(const char *name, const char *value)
{
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
#endif
}
} // namespace

TEST(FoldersTable, KnownIdentifiersGiveAbsoluteFoldersWithoutTrailingSeparator)
{
    using namespace folders::csidl;
    for (int id : {Desktop, Programs, Personal, Startup, DesktopDirectory, AppData, LocalAppData,
                   CommonAppData, Windows, System, ProgramFiles}) {
        const fs::path path = folders::SpecialFolder(id);
        EXPECT_FALSE(path.empty()) << id;
        EXPECT_TRUE(path.is_absolute()) << id << " " << platformtest::PathUtf8(path);
        EXPECT_FALSE(endsWithSeparator(path)) << id;
    }
    // An identifier outside the known set gives an empty path, not an exception.
    EXPECT_TRUE(folders::SpecialFolder(0x7777).empty());
}

TEST(FoldersTable, AllUsersProfileFollowsTheVariable)
{
    const char *old = std::getenv("ALLUSERSPROFILE");
    // Copied before the first setEnv, because a change of the environment may invalidate the
    // pointer from getenv; old is only tested for null later.
    const std::string saved = old ? old : "";
    platformtest::TempFolder temp;
    const std::string given = platformtest::PathUtf8(temp.path());
    // The slash added here must be missing from the answer.
    setEnv("ALLUSERSPROFILE", (given + "/").c_str());
    EXPECT_EQ(platformtest::PathUtf8(folders::AllUsersProfile()), given);
    setEnv("ALLUSERSPROFILE", nullptr);
    EXPECT_FALSE(folders::AllUsersProfile().empty());
    EXPECT_TRUE(folders::AllUsersProfile().is_absolute());
    setEnv("ALLUSERSPROFILE", old ? saved.c_str() : nullptr);
}

TEST(FoldersTable, TheUserTemporaryBaseIsAnAbsoluteFolder)
{
    const fs::path base = folders::UserTempBase();
    EXPECT_TRUE(base.is_absolute()) << platformtest::PathUtf8(base);
    EXPECT_FALSE(endsWithSeparator(base));
}
