#pragma once
// Whom the programs trust on a computer shared by several accounts. Standard C++; the POSIX back
// end (Trust_posix.cpp) reads owners and modes.
//
// A file or folder is trusted when only the super-user or this account can change it: every
// level from "/" down to it is no link, is owned by root or by this account, and is writable by
// no group and no other account, except a folder with the sticky bit (as /tmp), in which others
// may make their own entries but cannot replace ours.
#include <filesystem>
#include <optional>
#include <string>

namespace trust {

// What is wrong with a path, and at which level.
enum class Problem {
    None,
    Missing,     // a level does not exist
    Link,        // a level is a symbolic link
    OtherOwner,  // a level belongs to another account
    OthersWrite, // a level may be written by a group or other accounts (a folder without the sticky bit)
    NotFolder,   // a level above the last one is no folder
    Unreadable,  // a level cannot be examined
};

struct Finding {
    Problem problem = Problem::None;
    std::filesystem::path level; // the level the problem is at
    unsigned owner = 0;          // its owner, for OtherOwner
};

// Examines `path` level by level from "/" (a relative path from the current folder) with lstat.
// With `missingTailAllowed` the levels below the last existing one may be missing (a folder that
// the program is going to make); else a missing level is a problem.
Finding Examine(const std::filesystem::path &path, bool missingTailAllowed = false);

// True when only root or this account can write `path` (see above); false for a missing path.
bool OnlyRootOrMeCanWrite(const std::filesystem::path &path);

// The machine's own settings file: /etc/orvik-oge/orvik-oge.conf (ORVIK_MACHINE_CONF names
// another, for tests). INI, with the sections and keys of setting.ini.
std::filesystem::path MachineConfigFile();

// The value of a key in the machine's settings file when that file is trusted and names the key
// with a value that is not empty; nothing otherwise.
std::optional<std::string> MachineSetting(const std::string &section, const std::string &key);

// The shared folder that the machine's settings name (key DataFolder of section "options"): the
// folder that holds OrvikOGEPersonal, as ALLUSERSPROFILE does. Empty when not named.
std::filesystem::path MachineDataFolder();

// Machine-wide mode: the data folder is shared by the accounts of this machine (ALLUSERSPROFILE
// is set, or the machine's settings name the shared folder).
bool MachineWideMode();

// Opens the folder `path` (absolute) level by level from "/" without following a link at any
// level; with `create`, missing levels are made with `mode` (exactly, whatever the umask; an
// existing folder keeps its mode). A descriptor (O_DIRECTORY) or -1 with errno set (ELOOP or
// ENOTDIR for a link or a file standing at a level).
int OpenFolderNoLinks(const std::filesystem::path &path, bool create, unsigned mode);

// Writes a new file `name` in the folder `folderFd` with `mode`: into a fresh file beside it,
// renamed into place only when nothing stands at `name` (never replaced, never through a link).
// False when something stands there already (errno EEXIST) or on failure.
bool CreateNewFileAt(int folderFd, const std::string &name, const std::string &data, unsigned mode);

} // namespace trust
