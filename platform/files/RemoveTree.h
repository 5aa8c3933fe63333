#pragma once
// Deleting a folder tree. Standard C++; one back end per system.
#include <filesystem>
#include <functional>
#include <string>

namespace files {

// Deletes `folder` with everything below it. A link (a symbolic link; on Windows any reparse
// point: symbolic link or junction) is removed as a link, never followed, whether it is the
// folder itself or an entry below it. Only folders of the tree get rights where they lack
// them; a file with other hard links keeps its attributes. Entries that cannot be deleted
// stay, and so do the folders above them. `onFile` receives each file's name (its bytes on
// Linux, UTF-8 on Windows) after every attempt to delete it. Nothing at `folder` is no error.
void RemoveTree(const std::filesystem::path &folder,
                const std::function<void(const std::string &)> &onFile = {});

} // namespace files
