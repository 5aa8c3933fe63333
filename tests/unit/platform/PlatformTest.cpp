/*
 * Gives the test tables a scratch folder, raw file access and the paths of programs, with the
 * differences between Windows and Linux kept in here. Names come in as UTF-8 and pass through
 * Utf8Path, so a Cyrillic file name works on both systems. Files are read and written in binary
 * mode, so line ends reach a comparison unchanged.
 */
#include "PlatformTest.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platformtest {

TempFolder::TempFolder()
{
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("orvik-table-" + std::to_string(random()));
        // create_directory returns false when the folder is already there, so a name in use leads
        // to another try and no test gets a folder with old content. Other errors throw.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder()
{
    // With an error code remove_all does not throw on a file system error, which would end the
    // program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempFolder::operator/(std::string_view utf8Name) const
{
    return m_path / Utf8Path(utf8Name);
}

std::filesystem::path Utf8Path(std::string_view utf8)
{
    // A path built from plain char text would be read in the ANSI code page on Windows; char8_t
    // marks it as UTF-8.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathUtf8(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string ReadBytes(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path &file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::filesystem::path ProgramFolder()
{
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    return std::filesystem::path(std::wstring(buffer, n)).parent_path();
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

std::filesystem::path HelperProgram(std::string_view name)
{
    std::string file(name);
#ifdef _WIN32
    file += ".exe";
#endif
    return ProgramFolder() / file;
}

bool UnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and Windows' own does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace platformtest
