// Starting a program from an argument vector: every argument arrives unchanged, the exit code
// comes back. The same table runs against each system's back end.
#include "PlatformTest.h"
#include "Process.h"

#include <gtest/gtest.h>

using platformtest::HelperProgram;
using platformtest::ReadBytes;
using platformtest::TempFolder;

namespace {
// Starts a helper program through process::RunAndWait and compares what it received and returned
// with what was sent. The helper writes its arguments to a file, each ended by a zero byte, and
// splitNul cuts them apart again. The last test compares Windows quoting as text and starts
// nothing, so it runs on every system.
std::vector<std::string> splitNul(const std::string &bytes)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only a zero byte ends a part, so "a\0\0" gives "a" and an empty string; an empty
        // argument is therefore not lost.
        if (bytes[i] == '\0') {
            parts.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}
} // namespace

TEST(ProcessTable, ArgumentsArriveUnchanged)
{
    TempFolder folder;
    const std::vector<std::string> arguments = {
        "plain",
        "with blanks  in it",
        "",
        "quote\"inside",
        "\"quoted\"",
        "trailing backslash\\",
        "C:\\Program Files\\Orvik\\",
        "two backslashes before a quote \\\\\"",
        "\\\\server\\share",
        "tab\there",
        "Кириллица и пробел",
        "%PATH% & | < > ^ ; $HOME `x`",
        "'single'",
    };
    // The helper's own two arguments come first, the output file and the exit code; they are not
    // among those expected back.
    std::vector<std::string> argv = {platformtest::PathUtf8(folder / "args.bin"), "0"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(process::RunAndWait(HelperProgram("orvik_print_args"), argv), 0);
    EXPECT_EQ(splitNul(ReadBytes(folder / "args.bin")), arguments);
}

TEST(ProcessTable, ExitCodeComesBack)
{
    TempFolder folder;
    // 255 is the largest exit code a POSIX wait status can carry.
    for (int code : {0, 1, 7, 255}) {
        EXPECT_EQ(process::RunAndWait(HelperProgram("orvik_print_args"),
                                      {platformtest::PathUtf8(folder / "a"), std::to_string(code)}),
                  code);
    }
}

TEST(ProcessTable, AMissingProgramRaises)
{
    TempFolder folder;
    EXPECT_THROW(process::RunAndWait(folder / "no-such-program", {}), process::ProcessError);
}

TEST(ProcessTable, WindowsQuotingReadsBackByTheRuntimeRules)
{
    struct Case {
        std::string argument;
        std::string quoted;
    };
    // Backslashes double only directly before a quote. "my dir\" gets a closing quote, so its one
    // backslash becomes two, while "dir\" needs no quotes and stays. In x\"y the backslash doubles
    // and the quote adds one, making three.
    const Case cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"a\"b", "\"a\\\"b\""},
        {"dir\\", "dir\\"},
        {"my dir\\", "\"my dir\\\\\""},
        {"a\\\\b c", "\"a\\\\b c\""},
        {"x\\\"y", "\"x\\\\\\\"y\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(process::QuoteWindowsArgument(c.argument), c.quoted) << c.argument;
    EXPECT_EQ(process::WindowsCommandLine({"C:\\p q\\x.exe", "a", ""}), "\"C:\\p q\\x.exe\" a \"\"");
}
