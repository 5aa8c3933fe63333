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
