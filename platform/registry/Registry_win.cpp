// Windows: the system's registry.
#include "Registry.h"

#include "WinText.h"

#include <windows.h>

namespace registry {
namespace {
HKEY rootKey(Hive hive)
{
    switch (hive) {
    case Hive::LocalMachine: return HKEY_LOCAL_MACHINE;
    case Hive::CurrentUser: return HKEY_CURRENT_USER;
    case Hive::Users: return HKEY_USERS;
    case Hive::CurrentConfig: return HKEY_CURRENT_CONFIG;
    case Hive::ClassesRoot: return HKEY_CLASSES_ROOT;
    }
    return HKEY_CURRENT_USER;
}

// Windows separates keys by backslashes only and allows a slash inside a key name, so without the
// change "A/B" would name a single key.
std::wstring keyPath(const std::string &path)
{
    std::wstring wide = wintext::Widen(path);
    for (wchar_t &c : wide)
        if (c == L'/')
            c = L'\\';
    return wide;
}

// An open key, closed when it goes.
struct Key {
    // Stays null when opening fails, and the destructor then does nothing. Pass a Key by
    // reference: a copy would close the same handle twice.
    HKEY handle = nullptr;
    ~Key()
    {
        if (handle)
            RegCloseKey(handle);
    }
};

bool openKey(Hive hive, const std::string &path, bool create, REGSAM access, Key &key)
{
    const std::wstring wide = keyPath(path);
    // RegCreateKeyExW opens the key if it exists and otherwise makes it with its missing parents.
    // The Key passed in must be unused, since its handle is overwritten without being closed.
    if (create)
        return RegCreateKeyExW(rootKey(hive), wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               access, nullptr, &key.handle, nullptr)
            == ERROR_SUCCESS;
    return RegOpenKeyExW(rootKey(hive), wide.c_str(), 0, access, &key.handle) == ERROR_SUCCESS;
}
} // namespace

std::vector<std::string> TakeNotices() { return {}; }

std::string StoreFolder() { return {}; }

bool OpenKey(Hive hive, const std::string &path, bool create)
{
    Key key;
    return openKey(hive, path, create, KEY_READ, key);
}

// Existence here means that the key can be opened for reading; a key that denies this account
// access counts as absent.
bool KeyExists(Hive hive, const std::string &path) { return OpenKey(hive, path, false); }

std::optional<Value> ReadValue(Hive hive, const std::string &path, const std::string &name)
{
    Key key;
    if (!openKey(hive, path, false, KEY_QUERY_VALUE, key))
        return std::nullopt;
    const std::wstring wideName = wintext::Widen(name);
    DWORD type = 0, size = 0;
    // The first query, without a buffer, only yields the size. If the value grows before the
    // second query, that one fails and the result is nothing.
    if (RegQueryValueExW(key.handle, wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string bytes(size, '\0');
    if (RegQueryValueExW(key.handle, wideName.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE *>(bytes.data()), &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    bytes.resize(size);
    Value value;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // The division drops an odd last byte: 7 bytes give 3 characters.
        std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
        bytes.copy(reinterpret_cast<char *>(text.data()), text.size() * sizeof(wchar_t));
        // Stored text may end in no zero, one or several, depending on who wrote it, so all
        // trailing ones go.
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        value.type = type == REG_SZ ? ValueType::String : ValueType::ExpandString;
        value.data = wintext::Narrow(text);
    } else if (type == REG_DWORD && bytes.size() == sizeof(DWORD)) {
        DWORD number = 0;
        bytes.copy(reinterpret_cast<char *>(&number), sizeof number);
        value.type = ValueType::Other;
        value.data = std::to_string(number);
    } else {
        value.type = ValueType::Other;
        value.data = bytes;
    }
    return value;
}

bool WriteValue(Hive hive, const std::string &path, const std::string &name, const Value &value)
{
    Key key;
    if (!openKey(hive, path, true, KEY_SET_VALUE, key))
        return false;
    const std::wstring wideName = wintext::Widen(name);
    // Handled before any conversion, because these bytes must go out unchanged, neither widened
    // nor given a final zero.
    if (value.type == ValueType::Other)
        return RegSetValueExW(key.handle, wideName.c_str(), 0, REG_BINARY,
                              reinterpret_cast<const BYTE *>(value.data.data()), DWORD(value.data.size()))
            == ERROR_SUCCESS;
    // The size is in bytes and includes the final zero: "ab" takes (2 + 1) * 2 = 6.
    const std::wstring text = wintext::Widen(value.data);
    return RegSetValueExW(key.handle, wideName.c_str(), 0,
                          value.type == ValueType::String ? REG_SZ : REG_EXPAND_SZ,
                          reinterpret_cast<const BYTE *>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(wchar_t)))
        == ERROR_SUCCESS;
}

bool DeleteKeyTree(Hive hive, const std::string &path)
{
    const std::wstring wide = keyPath(path);
    // Tests the converted path, so "/" is refused as well as "\" and an empty path.
    if (wide.find_first_not_of(L'\\') == std::wstring::npos)
        return false; // never a whole hive
    if (!KeyExists(hive, path))
        return false;
    // The key's sub-keys and values, then the key itself where that call left it.
    if (RegDeleteTreeW(rootKey(hive), wide.c_str()) != ERROR_SUCCESS)
        return false;
    const LSTATUS status = RegDeleteKeyW(rootKey(hive), wide.c_str());
    // The key was there a moment ago, so not finding it now means that the tree call has already
    // removed it.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

} // namespace registry
