// Windows: the tree is listed with FindFirstFileExW; reparse points (symbolic links, junctions)
// are removed themselves, never entered. Paths below the folder may be of any length ("\\?\").
#include "RemoveTree.h"

#include "WinText.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace files {
namespace {

// Deletes a file; a read-only file loses that attribute first, unless other hard links share
// it (the attribute belongs to the file, not to this name).
void deleteFile(const std::wstring &path, DWORD attributes)
{
    if (DeleteFileW(path.c_str()) || !(attributes & FILE_ATTRIBUTE_READONLY))
        return;
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool single = GetFileInformationByHandle(file, &info) && info.nNumberOfLinks <= 1;
    CloseHandle(file);
    if (single && SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        DeleteFileW(path.c_str());
}

void removeFolder(const std::wstring &path, DWORD attributes)
{
    if (RemoveDirectoryW(path.c_str()) || !(attributes & FILE_ATTRIBUTE_READONLY))
        return;
    if (SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        RemoveDirectoryW(path.c_str());
}

// One folder of the walk: its path and the entries still to handle.
struct Level {
    std::wstring path;
    DWORD attributes = 0;
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

// The names are gathered first, so deleting does not disturb the listing.
std::vector<WIN32_FIND_DATAW> listFolder(const std::wstring &folder)
{
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back(data);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return entries;
}

// Deletes everything inside `folder`, then the folder itself. A loop over a stack of levels,
// not a recursion, so a tree of any depth goes.
void removeTree(const std::wstring &folder, DWORD attributes,
                const std::function<void(const std::string &)> &onFile)
{
    std::vector<Level> stack;
    stack.push_back({folder, attributes, listFolder(folder), 0});
    while (!stack.empty()) {
        Level &top = stack.back();
        if (top.next == top.entries.size()) {
            const Level done = std::move(stack.back());
            stack.pop_back();
            removeFolder(done.path, done.attributes);
            continue;
        }
        const WIN32_FIND_DATAW &entry = top.entries[top.next++];
        const std::wstring path = top.path + L"\\" + entry.cFileName;
        const DWORD entryAttributes = entry.dwFileAttributes;
        const bool folderEntry = entryAttributes & FILE_ATTRIBUTE_DIRECTORY;
        if (entryAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link: the link goes, what it points to stays.
            if (folderEntry)
                removeFolder(path, entryAttributes);
            else
                deleteFile(path, entryAttributes);
            if (onFile)
                onFile(wintext::Narrow(entry.cFileName));
            continue;
        }
        if (folderEntry) {
            std::vector<WIN32_FIND_DATAW> entries = listFolder(path);
            stack.push_back({path, entryAttributes, std::move(entries), 0});
            continue;
        }
        deleteFile(path, entryAttributes);
        if (onFile)
            onFile(wintext::Narrow(entry.cFileName));
    }
}

// The folder as an absolute path with the "\\?\" prefix, so that paths below it may be longer
// than MAX_PATH. Unchanged when it cannot be made absolute or already has a prefix.
std::wstring longPath(const std::wstring &folder)
{
    if (folder.rfind(L"\\\\?\\", 0) == 0 || folder.rfind(L"\\\\.\\", 0) == 0)
        return folder;
    const DWORD size = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return folder;
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(folder.c_str(), size, full.data(), nullptr);
    if (written == 0 || written >= size)
        return folder;
    full.resize(written);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2); // \\server\share
    return L"\\\\?\\" + full;
}
} // namespace

void RemoveTree(const std::filesystem::path &folder, const std::function<void(const std::string &)> &onFile)
{
    std::wstring path = folder.wstring();
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            removeFolder(path, attributes);
        else
            deleteFile(path, attributes);
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    removeTree(longPath(path), attributes, onFile);
}

std::optional<FolderId> IdentifyFolder(const std::filesystem::path &path, bool followLink)
{
    HANDLE handle = CreateFileW(path.wstring().c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        || (!followLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)))
        return std::nullopt;
    return FolderId{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool IsForeignLink(const std::filesystem::path &)
{
    return false; // the owner of a reparse point is not checked here
}

// No folder descriptors here: each level is checked by path just before the deletion, which
// itself never follows a reparse point below the folder.
RemoveBelowResult RemoveTreeBelow(const std::filesystem::path &root, const std::vector<std::filesystem::path> &levels,
                                  const std::vector<FolderId> &expected,
                                  const std::function<void(const std::string &)> &onFile)
{
    if (levels.empty() || expected.size() != levels.size() + 1 || IdentifyFolder(root, true) != expected[0])
        return RemoveBelowResult::Changed;
    std::filesystem::path folder = root;
    for (size_t i = 0; i < levels.size(); ++i) {
        const std::wstring name = levels[i].wstring();
        if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/:") != std::wstring::npos)
            return RemoveBelowResult::Changed;
        folder /= levels[i];
        if (IdentifyFolder(folder) != expected[i + 1])
            return RemoveBelowResult::Changed;
    }
    RemoveTree(folder, onFile);
    return GetFileAttributesW(folder.wstring().c_str()) == INVALID_FILE_ATTRIBUTES ? RemoveBelowResult::Removed
                                                                                    : RemoveBelowResult::Partly;
}

} // namespace files
