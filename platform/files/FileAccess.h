#pragma once
// Access rights of files in the shared data folder. Standard C++; POSIX modes on Linux, the
// file's access-control list on Windows (FileAccess_win.cpp).
#include <filesystem>

// Gives every user of this machine full access to the file: every local account may read it
// and replace it. False when the rights could not be changed (the file stays as it was). The
// file is reached without following a link; anything but a plain file is refused. Starts no
// process.
bool GrantEveryoneFullAccess(const std::filesystem::path &path);
