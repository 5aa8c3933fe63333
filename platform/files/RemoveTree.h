#pragma once
// Deleting a folder tree. Standard C++; one back end per system.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace files {

// Deletes `folder` with everything below it. A link (a symbolic link; on Windows any reparse
// point: symbolic link or junction) is removed as a link, never followed, whether it is the
// folder itself or an entry below it. Only folders of the tree get rights where they lack
// them; a file with other hard links keeps its attributes. Entries that cannot be deleted
// stay, and so do the folders above them. `onFile` receives each file's name (its bytes on
// Linux, UTF-8 on Windows) after every attempt to delete it. Nothing at `folder` is no error.
void RemoveTree(const std::filesystem::path &folder,
                const std::function<void(const std::string &)> &onFile = {});

// A folder's identity on its file system: device and inode (on Windows the volume's serial
// number and the file index), to tell whether a name still stands for the folder seen before.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FolderId &, const FolderId &) = default;
};

// The identity of the folder at `path`; nothing when no folder stands there. With `followLink`
// false a link (or any reparse point) is no folder.
std::optional<FolderId> IdentifyFolder(const std::filesystem::path &path, bool followLink = false);

// True when `path` is itself a link that another account made: its owner is neither this
// process's account nor the system's administrator. (Windows: not known, false.)
bool IsForeignLink(const std::filesystem::path &path);

enum class RemoveBelowResult {
    Removed, // the folder and everything below it went
    Partly,  // the folder was the one expected, but some entries (and so the folder) stayed
    Changed, // a level was not the folder expected (or not a folder): nothing was deleted
};

// Deletes `root`/levels[0]/.../levels.back() with everything below it, as RemoveTree does.
// `root` is resolved as a path (it may be a link) and opened once; every level below it is
// reached from the level above without following a link, and each must still be the folder
// the caller saw: `expected` holds the identity of `root` first, then one per level. A level
// that is a plain name only (no separator, not "." or ".."). On Linux the whole walk goes
// through open folder descriptors, so a level swapped for a link at any moment takes nothing
// outside the tree; on Windows the levels are checked by path just before the deletion.
RemoveBelowResult RemoveTreeBelow(const std::filesystem::path &root, const std::vector<std::filesystem::path> &levels,
                                  const std::vector<FolderId> &expected,
                                  const std::function<void(const std::string &)> &onFile = {});

} // namespace files
