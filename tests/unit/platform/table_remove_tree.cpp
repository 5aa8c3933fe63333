// Deleting a folder tree, the same table against each system's back end: everything below
// goes, links are removed as links and what they point to stays.
#include "PlatformTest.h"
#include "RemoveTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using platformtest::ReadBytes;
using platformtest::TempFolder;
using platformtest::Utf8Path;
using platformtest::WriteBytes;
namespace fs = std::filesystem;

TEST(RemoveTreeTable, EverythingBelowGoesAndEveryFileIsReported)
{
    TempFolder temp;
    const fs::path root = temp / "Данные";
    fs::create_directories(root / Utf8Path("Records/Ученик 1/пустая"));
    WriteBytes(root / "catalogue.ini", "x");
    WriteBytes(root / Utf8Path("Records/Ученик 1/Answer1.wav"), "RIFF");
    WriteBytes(root / Utf8Path("Records/Ученик 1/Ответ с пробелом.txt"), "y");
    // A read-only file goes too (on Windows it loses that attribute first).
    WriteBytes(root / "read-only.txt", "z");
    fs::permissions(root / "read-only.txt", fs::perms::owner_read, fs::perm_options::replace);
    std::multiset<std::string> reported;
    files::RemoveTree(root, [&](const std::string &name) { reported.insert(name); });
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(reported, (std::multiset<std::string>{"catalogue.ini", "Answer1.wav", "Ответ с пробелом.txt",
                                                    "read-only.txt"}));
    // Nothing there: no error, nothing reported.
    files::RemoveTree(root, [&](const std::string &name) { reported.insert(name + "?"); });
    EXPECT_EQ(reported.size(), 4u);
}

TEST(RemoveTreeTable, LinksAreRemovedAsLinks)
{
    TempFolder temp;
    const fs::path outside = temp / "outside";
    fs::create_directories(outside / "inner");
    WriteBytes(outside / "keep.txt", "keep");
    WriteBytes(outside / "inner/keep2.txt", "keep");
    const fs::path root = temp / "tree";
    fs::create_directories(root / "sub");
    std::error_code error;
    fs::create_directory_symlink(outside, root / "sub/folder-link", error);
    if (error)
        GTEST_SKIP() << "this system cannot make a symbolic link here: " << error.message();
    fs::create_symlink(outside / "keep.txt", root / "file-link", error);
    ASSERT_FALSE(error) << error.message();

    files::RemoveTree(root);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_EQ(ReadBytes(outside / "keep.txt"), "keep");
    EXPECT_EQ(ReadBytes(outside / "inner/keep2.txt"), "keep");

    // The folder given is itself a link: the link goes.
    fs::create_directory_symlink(outside, temp / "link-root");
    files::RemoveTree(temp / "link-root");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "link-root")));
    EXPECT_EQ(ReadBytes(outside / "keep.txt"), "keep");
}

TEST(RemoveTreeTable, AFileIsNoFolderToRemove)
{
    TempFolder temp;
    WriteBytes(temp / "file", "x");
    files::RemoveTree(temp / "file");
    EXPECT_EQ(ReadBytes(temp / "file"), "x");
}

// A tree deeper than any fixed limit goes whole, its deepest file reported. On Windows the
// path below is longer than MAX_PATH, so the test reaches it through the "\\?\" prefix.
TEST(RemoveTreeTable, ATreeOfAnyDepthGoes)
{
    TempFolder temp;
    const fs::path root = temp / "deep";
#ifdef _WIN32
    fs::path level(L"\\\\?\\" + fs::absolute(root).wstring());
#else
    fs::path level = root;
#endif
    const fs::path top = level;
    fs::create_directory(level);
    for (int depth = 0; depth < 301; ++depth) {
        level /= "d";
        ASSERT_TRUE(fs::create_directory(level)) << depth;
    }
    WriteBytes(level / "bottom.txt", "b");
    WriteBytes(top / "top.txt", "t");

    std::multiset<std::string> reported;
    files::RemoveTree(root, [&](const std::string &name) { reported.insert(name); });
    EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
    EXPECT_EQ(reported, (std::multiset<std::string>{"bottom.txt", "top.txt"}));
}

// Deleting a level below a root only while every level is the folder seen before: a level that
// is now another folder, a link or a plain file, or a name that is no plain level, deletes
// nothing; the levels as seen go whole.
TEST(RemoveTreeTable, BelowARootOnlyTheFoldersSeenBefore)
{
    TempFolder temp;
    const fs::path root = temp / "Records";
    const fs::path outside = temp / "outside";
    fs::create_directories(root / "date/class/student");
    fs::create_directories(outside / "class");
    WriteBytes(root / "date/class/student/Answer1.wav", "RIFF");
    WriteBytes(outside / "class/keep.txt", "keep");
    const auto id = [](const fs::path &path, bool follow = false) {
        const std::optional<files::FolderId> folder = files::IdentifyFolder(path, follow);
        EXPECT_TRUE(folder.has_value()) << path.string();
        return folder.value_or(files::FolderId{});
    };
    const std::vector<files::FolderId> seen{id(root, true), id(root / "date"), id(root / "date/class")};
    EXPECT_FALSE(files::IdentifyFolder(root / "date/class/student/Answer1.wav"));
    EXPECT_FALSE(files::IdentifyFolder(root / "missing"));

    // Wrong counts and names that are no plain level.
    using files::RemoveBelowResult;
    EXPECT_EQ(files::RemoveTreeBelow(root, {"date"}, seen), RemoveBelowResult::Changed);
    EXPECT_EQ(files::RemoveTreeBelow(root, {"date", ".."}, seen), RemoveBelowResult::Changed);
    EXPECT_EQ(files::RemoveTreeBelow(root, {"date", "class/student"}, seen), RemoveBelowResult::Changed);
    EXPECT_EQ(ReadBytes(root / "date/class/student/Answer1.wav"), "RIFF");

    // The date replaced by another folder holding a class of the same name.
    fs::rename(root / "date", root / "date.old");
    fs::create_directories(root / "date/class");
    WriteBytes(root / "date/class/other.txt", "other");
    EXPECT_EQ(files::RemoveTreeBelow(root, {"date", "class"}, seen), RemoveBelowResult::Changed);
    EXPECT_EQ(ReadBytes(root / "date/class/other.txt"), "other");
    fs::remove_all(root / "date");

    // The date replaced by a link to an outside folder with a class of the same name.
    std::error_code error;
    fs::create_directory_symlink(outside, root / "date", error);
    if (!error) {
        EXPECT_EQ(files::RemoveTreeBelow(root, {"date", "class"}, seen), RemoveBelowResult::Changed);
        EXPECT_EQ(ReadBytes(outside / "class/keep.txt"), "keep");
        fs::remove(root / "date");
    }
    // A plain file where the date was.
    WriteBytes(root / "date", "x");
    EXPECT_EQ(files::RemoveTreeBelow(root, {"date", "class"}, seen), RemoveBelowResult::Changed);
    fs::remove(root / "date");

    // The folders as seen, back in place: the class goes whole, the date stays.
    fs::rename(root / "date.old", root / "date");
    std::multiset<std::string> reported;
    EXPECT_EQ(files::RemoveTreeBelow(root, {"date", "class"}, seen,
                                     [&](const std::string &name) { reported.insert(name); }),
              RemoveBelowResult::Removed);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "date/class")));
    EXPECT_TRUE(fs::is_directory(root / "date"));
    EXPECT_EQ(reported, (std::multiset<std::string>{"Answer1.wav"}));
}
