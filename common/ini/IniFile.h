#pragma once
// The INI functions in standard C++ (UTF-8 text, std::filesystem::path), one back end per
// system: on Linux our own implementation (Tolmira.h, whose rules it follows), on Windows the
// system's private-profile functions.
#include <filesystem>
#include <string>

namespace ini {

// The value, or `def` when the file, the section or the key is missing.
std::string ReadString(const std::filesystem::path &file, const std::string &sect,
                       const std::string &key, const std::string &def);
// The value as an integer (decimal with optional sign, or 0x-hexadecimal), else `def`.
int ReadInteger(const std::filesystem::path &file, const std::string &sect, const std::string &key,
                int def);
// Writes the value (creating the file, the section and the key as needed); false on failure.
bool WriteString(const std::filesystem::path &file, const std::string &sect, const std::string &key,
                 const std::string &value);

} // namespace ini
