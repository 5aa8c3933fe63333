// Giving all users full access to a stored file, the same table against each system's back
// end; on Windows also the shell's "open".
#include "FileAccess.h"
#include "PlatformTest.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "ShellOpen.h"
#include <windows.h>
#include <aclapi.h>
#include <chrono>
#include <thread>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using platformtest::TempFolder;

namespace {
// Whether every user may read and replace the file.
bool everyoneHasFullAccess(const fs::path &file)
{
#ifdef _WIN32
    BYTE sid[SECURITY_MAX_SID_SIZE] = {};
    DWORD sidSize = sizeof sid;
    CreateWellKnownSid(WinBuiltinUsersSid, nullptr, sid, &sidSize);
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &acl, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    bool full = false;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void *ace = nullptr;
        if (!GetAce(acl, i, &ace))
            continue;
        const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(ace);
        if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE
            && EqualSid(const_cast<DWORD *>(&allowed->SidStart), sid)
            && (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS)
            full = true;
    }
    LocalFree(descriptor);
    return full;
#else
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && (st.st_mode & 0666) == 0666;
#endif
}
} // namespace

TEST(FilesTable, EveryoneGetsFullAccessToAPlainFileOnly)
{
    TempFolder temp;
    const fs::path stored = temp / "Пакет 1.ovf";
    platformtest::WriteBytes(stored, "archive");
    EXPECT_TRUE(GrantEveryoneFullAccess(stored));
    // Wine accepts the new access-control list but reads back one made from the file's Unix
    // permissions (owner, group, everyone), so the group's entry cannot be seen there.
    if (!platformtest::UnderWine()) {
        EXPECT_TRUE(everyoneHasFullAccess(stored));
    }
    EXPECT_EQ(platformtest::ReadBytes(stored), "archive");
    EXPECT_TRUE(GrantEveryoneFullAccess(stored)) << "a second grant replaces the first";
    EXPECT_FALSE(GrantEveryoneFullAccess(temp / "missing.ovf"));
    fs::create_directory(temp / "folder");
    EXPECT_FALSE(GrantEveryoneFullAccess(temp / "folder"));
}

#ifdef _WIN32
TEST(FilesTable, TheShellOpensADocumentWithItsHandler)
{
    TempFolder temp;
    // A batch file's handler is the command interpreter: it leaves a mark when opened.
    const fs::path mark = temp / "opened.txt";
    platformtest::WriteBytes(temp / "open me.bat",
                             "@echo opened> \"" + platformtest::PathUtf8(mark) + "\"\r\n");
    shell::ShellOpen(platformtest::PathUtf8(temp / "open me.bat"));
    for (int i = 0; i < 200 && !fs::exists(mark); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(mark));
    EXPECT_THROW(shell::ShellOpen(platformtest::PathUtf8(temp / "missing.txt")), shell::OpenError);
}
#endif
