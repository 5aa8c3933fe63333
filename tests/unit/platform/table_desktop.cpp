// The run lock and the deletion at next logon, the same table against each system's back
// end; on Windows also the top-level window list.
#include "Desktop.h"
#include "PlatformTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#ifdef _WIN32
#include "Folders.h"
#include "Registry.h"
#include <windows.h>
#endif

namespace fs = std::filesystem;
using platformtest::TempFolder;

TEST(DesktopTable, TheRunLockIsSharedAndSeenByOthers)
{
    TempFolder temp;
    const fs::path lock = temp / "OrvikOGE_Eng.lock";
    // The lock file does not exist yet: asking must answer no and must not create it, as the next
    // check shows.
    EXPECT_FALSE(desktop::LockHeld(lock));
    EXPECT_FALSE(fs::exists(lock)) << "testing creates nothing";
    {
        const desktop::RunLock first(lock);
        ASSERT_TRUE(first.held());
        // The question comes from the process that holds the lock. A back end built on classic
        // POSIX record locks would fail here, because a process is not shown its own locks.
        EXPECT_TRUE(desktop::LockHeld(lock));
        // Both holders live until the end of this block, and only then must LockHeld turn false
        // again.
        const desktop::RunLock second(lock);
        EXPECT_TRUE(second.held()) << "several holders share it";
        EXPECT_TRUE(desktop::LockHeld(lock));
    }
    EXPECT_FALSE(desktop::LockHeld(lock));

    // A folder standing at the name is no lock file.
    fs::create_directory(temp / "folder.lock");
    // The constructor must not throw for a folder; it reports the failure through held().
    EXPECT_FALSE(desktop::RunLock(temp / "folder.lock").held());
    EXPECT_FALSE(desktop::LockHeld(temp / "folder.lock"));
}

TEST(DesktopTable, DeletionAtNextLogonTakesOnlyAPlainFullPath)
{
    TempFolder temp;
#ifndef _WIN32
    // The autostart entry goes into the test's own configuration folder.
    const char *old = std::getenv("XDG_CONFIG_HOME");
    // A copy, because setenv may invalidate the text that getenv returned. After this, old only
    // tells whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", platformtest::PathUtf8(temp.path()).c_str(), 1);
#endif
    // The file is never created: the call registers a path and must accept one where nothing
    // exists yet.
    const fs::path file = temp / "Uninstall_OrvikOGEPersonal.exe";
    EXPECT_FALSE(desktop::DeleteAtNextLogon(platformtest::Utf8Path("relative.exe")));
    EXPECT_FALSE(desktop::DeleteAtNextLogon(temp / "line\nbreak.exe"));
    ASSERT_TRUE(desktop::DeleteAtNextLogon(file));
#ifdef _WIN32
    // The RunOnce value: the command interpreter deletes exactly that file.
    const auto value = registry::ReadValue(registry::Hive::CurrentUser, desktop::kRunOnceKey,
                                           desktop::kNextLogonValueName);
    // Stops the test here, since the lines below dereference the value.
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, registry::ValueType::String);
    EXPECT_EQ(value->data, platformtest::PathUtf8(folders::SpecialFolder(folders::csidl::Windows))
                               + "\\System32\\cmd.exe /C DEL \"" + platformtest::PathUtf8(file) + "\"");
    // The command above puts the path in double quotes, so that blanks in it do not split it. A
    // quote inside the path would end it early, hence the refusal.
    EXPECT_FALSE(desktop::DeleteAtNextLogon(temp / "quote\".exe"));
    // The value stands in the user's real registry, not in a test folder; left there, its command
    // would run at the next logon.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                       L"OrvikOGEEnglishPersonalDelete");
#else
    const std::string entry = platformtest::ReadBytes(desktop::NextLogonEntryPath());
    EXPECT_NE(entry.find(platformtest::PathUtf8(file)), std::string::npos) << entry;
    // A variable that was not set is removed again rather than set to an empty text.
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
#endif
}

#ifdef _WIN32
TEST(DesktopTable, TopLevelWindowsWithTitleAndOwner)
{
    const wchar_t *kClass = L"OrvikTableWindow";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    RegisterClassW(&windowClass);
    // The style lacks WS_VISIBLE and nothing shows the windows, so the list must include hidden
    // ones.
    HWND owner = CreateWindowExW(0, kClass, L"OrvikОГЭ English Персональный", WS_OVERLAPPEDWINDOW,
                                 0, 0, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(owner, nullptr) << GetLastError();
    // Without WS_CHILD the window passed as parent becomes the owner, and the dialog stays a
    // top-level window that the list has to report.
    HWND owned = CreateWindowExW(0, kClass, L"Диалог", WS_OVERLAPPEDWINDOW, 0, 0, 100, 50, owner,
                                 nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(owned, nullptr);
    const std::wstring longTitle(300, L'x');
    HWND longWindow = CreateWindowExW(0, kClass, longTitle.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                      50, nullptr, nullptr, windowClass.hInstance, nullptr);

    const auto windows = desktop::TopLevelWindows();
    // Titles in the list are UTF-8, although the windows were created with wide strings. An absent
    // title gives windows.end(), so each find is asserted before its result is dereferenced.
    const auto find = [&](const std::string &title) {
        return std::find_if(windows.begin(), windows.end(),
                            [&](const desktop::TopLevelWindow &w) { return w.title == title; });
    };
    ASSERT_NE(find("OrvikОГЭ English Персональный"), windows.end());
    EXPECT_FALSE(find("OrvikОГЭ English Персональный")->owned);
    ASSERT_NE(find("Диалог"), windows.end());
    EXPECT_TRUE(find("Диалог")->owned);
    EXPECT_NE(find(std::string(255, 'x')), windows.end()) << "titles are cut at 255 characters";
    // Owned before owner: destroying an owner also destroys the windows it owns, which would leave
    // the handle in owned invalid.
    DestroyWindow(longWindow);
    DestroyWindow(owned);
    DestroyWindow(owner);
}
#endif
