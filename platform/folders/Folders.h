#pragma once
// The system's special folders, the shared data folder's parent and the base of the user's own
// temporary folder. Standard C++; on Linux the XDG folders stand in (Folders_xdg.cpp), on
// Windows the shell answers (Folders_win.cpp).
#include <filesystem>

namespace folders {

// Shell folder identifiers (CSIDL numbering) that the programs use.
namespace csidl {
constexpr int Desktop = 0x0000;
constexpr int Programs = 0x0002;
constexpr int Personal = 0x0005;
constexpr int Startup = 0x0007;
constexpr int DesktopDirectory = 0x0010;
constexpr int AppData = 0x001A;
constexpr int LocalAppData = 0x001C;
constexpr int CommonAppData = 0x0023;
constexpr int Windows = 0x0024;
constexpr int System = 0x0025;
constexpr int ProgramFiles = 0x0026;
} // namespace csidl

// The folder, without a trailing separator; empty for an identifier we do not know.
std::filesystem::path SpecialFolder(int csidl);
// ALLUSERSPROFILE without a trailing separator. Where the variable is not set: on Linux
// $XDG_DATA_HOME (default ~/.local/share), on Windows the common application data folder. On
// Linux the shared folder named by the machine's settings (DataFolder of "options" in
// /etc/orvik-oge/orvik-oge.conf, see Trust.h) comes before the variable.
std::filesystem::path AllUsersProfile();
// The folder the user's own temporary folder goes into: on Linux $XDG_RUNTIME_DIR when that
// is a folder of this account that no one else may write, else the user's cache folder
// ($XDG_CACHE_HOME, default ~/.cache); on Windows the system's temporary folder of the user.
std::filesystem::path UserTempBase();

} // namespace folders
