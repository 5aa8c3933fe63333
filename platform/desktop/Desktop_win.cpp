// Windows: the window list (EnumWindows), a shared lock file, and the RunOnce value.
#include "Desktop.h"

#include "Folders.h"
#include "Registry.h"
#include "WinText.h"

#include <windows.h>

#include <algorithm>

namespace desktop {
namespace {
BOOL CALLBACK collect(HWND window, LPARAM list)
{
    wchar_t title[256] = {}; // room for 255 characters and the terminator
    const int n = GetWindowTextW(window, title, 256);
    reinterpret_cast<std::vector<TopLevelWindow> *>(list)->push_back(
        {wintext::Narrow(std::wstring_view(title, size_t(std::max(n, 0)))),
         GetWindow(window, GW_OWNER) != nullptr});
    return TRUE;
}

// Opens the lock file without following a reparse point; only a plain file will do.
HANDLE openLockFile(const std::filesystem::path &path, DWORD share, DWORD disposition)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return file;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}
} // namespace

std::vector<TopLevelWindow> TopLevelWindows()
{
    // EnumWindows gives the top window first; the list is bottom first.
    std::vector<TopLevelWindow> windows;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&windows));
    std::reverse(windows.begin(), windows.end());
    return windows;
}

// Every holder opens the file for reading and lets others read it too; a test for holders
// opens it without sharing, which fails while any holder has it open.
RunLock::RunLock(const std::filesystem::path &path)
{
    HANDLE file = openLockFile(path, FILE_SHARE_READ, OPEN_ALWAYS);
    if (file != INVALID_HANDLE_VALUE)
        m_handle = reinterpret_cast<std::intptr_t>(file);
}

RunLock::~RunLock()
{
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

bool LockHeld(const std::filesystem::path &path)
{
    HANDLE file = openLockFile(path, 0, OPEN_EXISTING);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool DeleteAtNextLogon(const std::filesystem::path &file)
{
    const std::wstring name = file.wstring();
    // The name goes into a command line between double quotes: nothing may end them or
    // start another line.
    for (wchar_t c : name)
        if (c < 0x20 || c == L'"' || c == 0x7F)
            return false;
    if (!file.is_absolute())
        return false;
    const std::wstring windows = folders::SpecialFolder(folders::csidl::Windows).wstring();
    if (windows.empty())
        return false;
    std::wstring interpreter = windows + L"\\System32\\cmd.exe";
    if (interpreter.find(L' ') != std::wstring::npos)
        interpreter = L"\"" + interpreter + L"\"";
    const std::wstring command = interpreter + L" /C DEL \"" + name + L"\"";
    return registry::WriteValue(registry::Hive::CurrentUser, kRunOnceKey, kNextLogonValueName,
                                {registry::ValueType::String, wintext::Narrow(command)});
}

std::filesystem::path NextLogonEntryPath() { return {}; }

void LoadFontConfiguration() {}
void ConnectSessionBus() {}

} // namespace desktop
