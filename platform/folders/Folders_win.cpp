// Windows: the shell's special folders and the system's temporary folder.
#include "Folders.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace folders {
namespace {
namespace fs = std::filesystem;

// Strips separators of both kinds, so "C:\Temp\/" becomes "C:\Temp". Empty text gives an empty
// path.
fs::path stripped(std::wstring text)
{
    // "C:\" keeps its separator: without it the path would mean the drive's current folder.
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/'))
        text.pop_back();
    return fs::path(text);
}

std::wstring env(const wchar_t *name)
{
    // Without a buffer the call returns the length with the terminating null, and 0 when the
    // variable is not set. The second call returns the length without the null, so the resize cuts
    // it off: for "C:\Data" n is 8 and the value keeps 7 characters.
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0)
        return {};
    std::wstring value(n, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), n));
    return value;
}

bool known(int id)
{
    switch (id) {
    case csidl::Desktop: case csidl::Programs: case csidl::Personal: case csidl::Startup:
    case csidl::DesktopDirectory: case csidl::AppData: case csidl::LocalAppData:
    case csidl::CommonAppData: case csidl::Windows: case csidl::System: case csidl::ProgramFiles:
        return true;
    default:
        return false;
    }
}
} // namespace

fs::path SpecialFolder(int id)
{
    if (!known(id))
        return {};
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return {};
    return stripped(buffer);
}

fs::path AllUsersProfile()
{
    const std::wstring value = env(L"ALLUSERSPROFILE");
    // A variable that is set but empty counts as not set.
    if (!value.empty())
        return stripped(value);
    return SpecialFolder(csidl::CommonAppData);
}

fs::path UserTempBase()
{
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
    // The returned length leaves out the null; on failure it is 0, which gives an empty path.
    return stripped(std::wstring(buffer, n));
}

} // namespace folders
