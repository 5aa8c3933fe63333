// Windows: CreateProcessW with a command line quoted for the C runtime's parser.
#include "Process.h"

#include "WinText.h"

#include <windows.h>

namespace process {

int RunAndWait(const std::filesystem::path &program, const std::vector<std::string> &arguments)
{
    // By convention the first word is the program itself, so it precedes the arguments.
    std::vector<std::string> argv{wintext::Narrow(program.wstring())};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Not const, because CreateProcessW may write into the command line buffer.
    std::wstring commandLine = wintext::Widen(WindowsCommandLine(argv));

    // TRUE makes the handle inheritable; otherwise the child could not use it as its standard
    // input.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    // The program is named by its path, so the command line's first word is not searched.
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info);
    // Read before CloseHandle, which could overwrite the error.
    const DWORD error = GetLastError();
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!started)
        throw ProcessError("cannot start " + wintext::Narrow(program.wstring()) + " (error "
                           + std::to_string(error) + ")");
    // Process and thread handles are separate, and both must be closed; only the process is waited
    // for.
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    // Codes above the int range come out negative: 0xC0000005 becomes -1073741819.
    return int(code);
}

} // namespace process
