#include "Process.h"

namespace process {

std::string QuoteWindowsArgument(const std::string &argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each is doubled, and the quote escaped.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\'); // before the closing quote
    out += '"';
    return out;
}

std::string WindowsCommandLine(const std::vector<std::string> &argv)
{
    std::string line;
    for (const std::string &argument : argv) {
        if (!line.empty())
            line += ' ';
        line += QuoteWindowsArgument(argument);
    }
    return line;
}

} // namespace process
