#pragma once
// Starting a program from an argument vector and waiting for its exit code. Standard C++
// only; one back end per system (posix_spawn, CreateProcessW). No shell is involved.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace process {

class ProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument quoted for a Windows command line, so that the C runtime's parser (and
// CommandLineToArgvW) gives back exactly `argument`: quoted when empty or holding a blank, a
// tab or a double quote; backslashes doubled only before a quote (the closing one included).
std::string QuoteWindowsArgument(const std::string &argument);
// The whole command line: every element of `argv` quoted and joined by single blanks.
std::string WindowsCommandLine(const std::vector<std::string> &argv);

// Starts `program` (UTF-8 path) with `arguments` (UTF-8), its standard input the null device,
// waits for it to end and returns its exit code. Throws ProcessError when it cannot be started.
int RunAndWait(const std::filesystem::path &program, const std::vector<std::string> &arguments);

} // namespace process
