#pragma once
// The shell's "open" in standard C++: the core of OpenUrl and OpenPath (Shell.h). Linux:
// xdg-open with an argument vector (Shell_linux.cpp); Windows: ShellExecuteW (ShellOpen_win.cpp).
#include <stdexcept>
#include <string>

namespace shell {

class OpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens `target` (UTF-8: a web address, or the absolute path of a file or folder) with the
// desktop's handler for it; does not wait. Throws OpenError when no handler can be started.
void ShellOpen(const std::string &target);

} // namespace shell
