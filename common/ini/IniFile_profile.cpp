// Windows: the system's private-profile functions.
#include "IniFile.h"

#include "WinText.h"

#include <windows.h>

#include <cstdlib>

namespace ini {
namespace {
// Values are read up to 2047 characters, as the private-profile functions cut them.
constexpr DWORD kBufferSize = 2048;

// Decimal with an optional sign, or 0x-hexadecimal (32 bits), the whole text.
bool parseInteger(const std::string &text, int &value)
{
    // A bare "0x" is too short for this branch and is refused at its 'x' by the decimal loop, as
    // is a sign before "0x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        unsigned long long v = 0;
        for (size_t i = 2; i < text.size(); ++i) {
            const char c = text[i];
            int digit = c >= '0' && c <= '9' ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return false;
            v = v * 16 + unsigned(digit);
            // Checked after each digit, so v stays within 36 bits however long the text is;
            // leading zeros do no harm.
            if (v > 0xFFFFFFFFull)
                return false;
        }
        // The bit pattern is kept, so 0xFFFFFFFF gives -1.
        value = int(static_cast<unsigned>(v));
        return true;
    }
    size_t i = 0;
    if (text.size() > 1 && (text[0] == '+' || text[0] == '-'))
        i = 1;
    if (i >= text.size())
        return false;
    long long v = 0;
    for (size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9')
            return false;
        v = v * 10 + (text[j] - '0');
        // The bound is one above INT_MAX so that "-2147483648" passes; without a minus the same
        // digits are refused after the loop.
        if (v > 0x80000000ll)
            return false;
    }
    if (text[0] == '-')
        v = -v;
    if (v > 0x7FFFFFFFll)
        return false;
    value = int(v);
    return true;
}
} // namespace

std::string ReadString(const std::filesystem::path &file, const std::string &sect,
                       const std::string &key, const std::string &def)
{
    std::wstring buffer(kBufferSize, L'\0');
    // Windows looks for a bare file name in its own folder, so callers should pass a full path.
    const DWORD n = GetPrivateProfileStringW(wintext::Widen(sect).c_str(), wintext::Widen(key).c_str(),
                                             wintext::Widen(def).c_str(), buffer.data(), kBufferSize,
                                             file.c_str());
    // n leaves out the terminating null: a cut value gives 2047, and the unused tail is dropped.
    buffer.resize(n);
    return wintext::Narrow(buffer);
}

int ReadInteger(const std::filesystem::path &file, const std::string &sect, const std::string &key,
                int def)
{
    int value = def;
    // The empty default makes a missing key fail to parse, just like an empty or malformed value,
    // so each gives def.
    if (!parseInteger(ReadString(file, sect, key, std::string()), value))
        return def;
    return value;
}

bool WriteString(const std::filesystem::path &file, const std::string &sect, const std::string &key,
                 const std::string &value)
{
    // c_str() is never null, so an empty value is stored as empty; a null pointer would delete the
    // key.
    return WritePrivateProfileStringW(wintext::Widen(sect).c_str(), wintext::Widen(key).c_str(),
                                      wintext::Widen(value).c_str(), file.c_str())
        != FALSE;
}

} // namespace ini
