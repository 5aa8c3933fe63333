// Windows: the tree is listed with FindFirstFileExW; reparse points (symbolic links, junctions)
// are removed themselves, never entered.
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

void removeContents(const std::wstring &folder, const std::function<void(const std::string &)> &onFile,
                    int depth)
{
    // The names are gathered first, so deleting does not disturb the listing.
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back(data);
    } while (FindNextFileW(find, &data));
    FindClose(find);

    for (const WIN32_FIND_DATAW &entry : entries) {
        const std::wstring path = folder + L"\\" + entry.cFileName;
        const DWORD attributes = entry.dwFileAttributes;
        const bool folderEntry = attributes & FILE_ATTRIBUTE_DIRECTORY;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link: the link goes, what it points to stays.
            if (folderEntry)
                removeFolder(path, attributes);
            else
                deleteFile(path, attributes);
            if (onFile)
                onFile(wintext::Narrow(entry.cFileName));
            continue;
        }
        if (folderEntry) {
            if (depth < 256)
                removeContents(path, onFile, depth + 1);
            removeFolder(path, attributes);
            continue;
        }
        deleteFile(path, attributes);
        if (onFile)
            onFile(wintext::Narrow(entry.cFileName));
    }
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
    removeContents(path, onFile, 0);
    removeFolder(path, attributes);
}

} // namespace files
