// Windows: the shell's "open" verb.
#include "ShellOpen.h"

#include "WinText.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

namespace shell {

void ShellOpen(const std::string &target)
{
    // Initialised for the shell's own helpers; a thread that has COM already keeps it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wintext::Widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (SUCCEEDED(com))
        CoUninitialize();
    if (result <= 32)
        throw OpenError("the shell cannot open \"" + target + "\" (error " + std::to_string(result) + ")");
}

} // namespace shell
