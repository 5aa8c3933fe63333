#pragma once
// Where the programs keep their data, and conversion of stored paths to native ones.
#include "Errors.h"

#include <QString>

#include <filesystem>

// The user's temporary folder cannot be used (it belongs to another account, or is no folder).
class TempFolderError : public OrvikError {
public:
    using OrvikError::OrvikError;
};

// ALLUSERSPROFILE without a trailing separator. On Linux, when the variable is not set,
// $XDG_DATA_HOME (default ~/.local/share) stands in for it.
QString AllUsersProfile();
// A path of the platform layer as text (UTF-8), and text as such a path.
QString PathText(const std::filesystem::path &path);
std::filesystem::path ToPath(const QString &text);
// AllUsersProfile() + "/OrvikOGEPersonal/" (with the native separator, ends with one).
QString DataFolder();
// Where the user's own temporary folder is, ending with a separator; nothing is created. It is
// "OrvikOGEPersonal" in $XDG_RUNTIME_DIR when that names a folder of this account, else in the
// user's cache folder ($XDG_CACHE_HOME, default ~/.cache). (On Windows: the system's answer.)
QString UserTempFolderPath();
// The user's temporary folder, made ready for use (EnsurePrivateFolder), ending with a
// separator. Throws TempFolderError when it cannot be used.
QString UserTempFolder();
// Makes `folder` a folder that only this account can use: created with mode 0700 when missing
// (its parents as needed), a link standing in its place is removed and the folder made, a folder
// of this account with a wider mode gets 0700. A folder of another account or anything else that
// is not a folder throws TempFolderError; nothing of it is changed.
void EnsurePrivateFolder(const QString &folder);
// Joins with the native separator: ("a/", "b") and ("a", "b") both give "a/b".
QString JoinPath(const QString &folder, const QString &name);
// Ensures a trailing separator.
QString WithTrailingSeparator(const QString &folder);
// A path as stored in files (backslashes) turned into a native path.
QString StoredToNativePath(const QString &stored);
// The lock that a running trainer holds (in the data folder; the uninstaller tests it).
QString RunLockFile();
