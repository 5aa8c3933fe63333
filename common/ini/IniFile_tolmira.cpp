// Linux: our own INI implementation (Tolmira), converted at its Qt boundary.
#include "IniFile.h"

#include "Tolmira.h"

namespace ini {
namespace {
QString text(const std::string &utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
QString fileName(const std::filesystem::path &file)
{
    const std::u8string name = file.u8string();
    // char8_t is a type of its own, hence the cast; the bytes stay the same.
    return QString::fromUtf8(reinterpret_cast<const char *>(name.data()), qsizetype(name.size()));
}
} // namespace

std::string ReadString(const std::filesystem::path &file, const std::string &sect,
                       const std::string &key, const std::string &def)
{
    // def makes the same round trip through QString, so invalid UTF-8 in it comes back as
    // replacement characters.
    return IniReadString(fileName(file), text(sect), text(key), text(def)).toStdString();
}

int ReadInteger(const std::filesystem::path &file, const std::string &sect, const std::string &key,
                int def)
{
    // Tolmira parses the number itself and returns def when the key is missing or its text is no
    // integer.
    return IniReadInteger(fileName(file), text(sect), text(key), def);
}

bool WriteString(const std::filesystem::path &file, const std::string &sect, const std::string &key,
                 const std::string &value)
{
    // The checked variant is needed here: IniWriteString drops the result.
    return IniWriteStringChecked(fileName(file), text(sect), text(key), text(value));
}

} // namespace ini
