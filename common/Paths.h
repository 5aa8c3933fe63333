#pragma once
// Where the programs keep their data, and conversion of stored paths to native ones.
#include <QString>

// ALLUSERSPROFILE without a trailing separator. On Linux, when the variable is not set,
// $XDG_DATA_HOME (default ~/.local/share) stands in for it.
QString AllUsersProfile();
// AllUsersProfile() + "/OrvikOGEPersonal/" (with the native separator, ends with one).
QString DataFolder();
// The user's temporary folder, ending with a separator.
QString UserTempFolder();
// Joins with the native separator: ("a/", "b") and ("a", "b") both give "a/b".
QString JoinPath(const QString &folder, const QString &name);
// Ensures a trailing separator.
QString WithTrailingSeparator(const QString &folder);
// A path as stored in files (backslashes) turned into a native path.
QString StoredToNativePath(const QString &stored);
// The lock that a running trainer holds (in the data folder; the uninstaller tests it).
QString RunLockFile();
