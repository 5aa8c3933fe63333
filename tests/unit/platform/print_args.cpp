// Helper of the process tests: `print_args <file> <exit code> [arguments...]` writes every
// argument after the exit code into <file> as UTF-8, each followed by a NUL byte, and exits
// with <exit code>.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(size_t(n > 0 ? n - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text.data(), n, nullptr, nullptr);
        args.push_back(text);
    }
    std::ofstream out(argv[1], std::ios::binary);
#else
int main(int argc, char **argv)
{
    std::vector<std::string> args(argv, argv + argc);
    std::ofstream out(argv[1], std::ios::binary);
#endif
    if (argc < 3)
        return 100;
    for (size_t i = 3; i < args.size(); ++i)
        out << args[i] << '\0';
    return std::atoi(args[2].c_str());
}
