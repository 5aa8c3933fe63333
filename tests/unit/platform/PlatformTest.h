#pragma once
// Helpers of the test tables that run against every back end: standard C++ only.
#include <filesystem>
#include <string>
#include <string_view>

namespace platformtest {

// A fresh, empty folder in the system's temporary folder, deleted with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(std::string_view utf8Name) const;

private:
    std::filesystem::path m_path;
};

// A path from UTF-8 text, and back.
std::filesystem::path Utf8Path(std::string_view utf8);
std::string PathUtf8(const std::filesystem::path &path);

std::string ReadBytes(const std::filesystem::path &file);
void WriteBytes(const std::filesystem::path &file, std::string_view bytes);

// The folder of the running test program (helper programs are built beside it).
std::filesystem::path ProgramFolder();
// A helper program's path: `name` beside the test program (".exe" added on Windows).
std::filesystem::path HelperProgram(std::string_view name);

// True when this Windows program runs under Wine (where a few results are Wine's own).
bool UnderWine();

} // namespace platformtest
