// POSIX: the tree is walked through open folder descriptors, never following a link. The walk
// is a loop over a stack of levels, not a recursion, so a tree of any depth goes; only the
// deepest levels keep their descriptors open, a level above them is reopened through ".." of
// its child and must be the very folder it was (device and inode), else the walk stops there.
#include "RemoveTree.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace files {
namespace {

constexpr int kReadFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Descriptors kept open at once by one walk, whatever the depth.
constexpr int kOpenLevels = 64;

// Gives the owner full rights to the folder open as `fd` (an O_PATH descriptor, as a folder
// without the read right opens no other way). Linux refuses fchmod on such a descriptor;
// /proc/self/fd/N names that very folder, whatever now stands at its name.
bool grantOwnerRights(int fd, mode_t mode)
{
    if (::fchmod(fd, mode) == 0)
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::chmod(self.c_str(), mode) == 0;
}

// Opens a folder below `parent` (or the path itself when parent is AT_FDCWD) without following
// a link. A folder of ours that we may not read is given owner rights first, through a
// descriptor of that folder, never through its name (a link put there at the last moment
// would take the change); a file's mode is never changed (unlinking needs only the folder's).
int openFolder(int parent, const char *name)
{
    int fd = ::openat(parent, name, kReadFlags);
    if (fd >= 0 || errno != EACCES)
        return fd;
    const int pathFd = ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (pathFd < 0)
        return -1;
    struct stat st {};
    if (::fstat(pathFd, &st) == 0 && S_ISDIR(st.st_mode)
        && grantOwnerRights(pathFd, (st.st_mode & 07777) | S_IRWXU)) {
        // Opened again through the same descriptor: the same folder, not whatever has its name.
        const std::string self = "/proc/self/fd/" + std::to_string(pathFd);
        fd = ::open(self.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ::close(pathFd);
    return fd;
}

// One folder of the walk: its descriptor (-1 while closed), its identity, its name in the
// folder above, and the entries still to handle.
struct Level {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    std::vector<std::pair<std::string, bool>> entries; // name, is a folder
    size_t next = 0;
};

// Lists the open folder `fd` (the names first, in the order the file system gives them, so
// deleting does not disturb the listing), and makes it writable and searchable for its
// entries to go. False when it cannot be read.
bool listFolder(Level &level)
{
    struct stat self {};
    if (::fstat(level.fd, &self) != 0)
        return false;
    level.device = self.st_dev;
    level.inode = self.st_ino;
    if ((self.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(level.fd, (self.st_mode & 07777) | S_IRWXU);
    const int listFd = ::dup(level.fd);
    if (listFd < 0)
        return false;
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        const bool folder =
            ::fstatat(level.fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        level.entries.emplace_back(name, folder);
    }
    ::closedir(dir);
    return true;
}

// Deletes everything inside the open folder `rootFd` (which the walk closes); links are
// removed as links. False when the walk had to stop (a level above could not be found again).
bool removeContents(int rootFd, const std::function<void(const std::string &)> &onFile)
{
    std::vector<Level> stack;
    stack.emplace_back();
    stack.back().fd = rootFd;
    listFolder(stack.back());
    size_t oldestOpen = 0; // every level below this index has its descriptor closed
    bool whole = true;

    while (!stack.empty()) {
        Level &top = stack.back();
        if (top.next < top.entries.size()) {
            const auto &[name, folder] = top.entries[top.next++];
            if (!folder) {
                ::unlinkat(top.fd, name.c_str(), 0);
                if (onFile)
                    onFile(name);
                continue;
            }
            const int sub = openFolder(top.fd, name.c_str());
            if (sub < 0) {
                ::unlinkat(top.fd, name.c_str(), AT_REMOVEDIR); // empty, or it stays
                continue;
            }
            Level child;
            child.fd = sub;
            child.name = name;
            listFolder(child);
            stack.push_back(std::move(child));
            // Bounded descriptors: the oldest open level is closed, to be reopened on the way up.
            if (stack.size() - oldestOpen > size_t(kOpenLevels)) {
                ::close(stack[oldestOpen].fd);
                stack[oldestOpen].fd = -1;
                ++oldestOpen;
            }
            continue;
        }
        // This folder is done: go back up to its parent and remove it there.
        Level done = std::move(stack.back());
        stack.pop_back();
        if (stack.empty()) {
            ::close(done.fd);
            break;
        }
        Level &parent = stack.back();
        if (parent.fd < 0) {
            parent.fd = ::openat(done.fd, "..", kReadFlags);
            struct stat st {};
            if (parent.fd < 0 || ::fstat(parent.fd, &st) != 0 || st.st_dev != parent.device
                || st.st_ino != parent.inode) {
                // The tree was moved meanwhile: what is above is not touched.
                ::close(done.fd);
                whole = false;
                break;
            }
            oldestOpen = stack.size() - 1;
        }
        ::close(done.fd);
        ::unlinkat(parent.fd, done.name.c_str(), AT_REMOVEDIR);
    }
    for (const Level &level : stack)
        if (level.fd >= 0)
            ::close(level.fd);
    return whole;
}
bool isPlainLevel(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool isFolder(int fd, const FolderId &expected)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && std::uint64_t(st.st_dev) == expected.device
        && std::uint64_t(st.st_ino) == expected.inode;
}
} // namespace

std::optional<FolderId> IdentifyFolder(const std::filesystem::path &path, bool followLink)
{
    struct stat st {};
    const int result = followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (result != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

bool IsForeignLink(const std::filesystem::path &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != ::geteuid() && st.st_uid != 0;
}

RemoveBelowResult RemoveTreeBelow(const std::filesystem::path &root, const std::vector<std::filesystem::path> &levels,
                                  const std::vector<FolderId> &expected,
                                  const std::function<void(const std::string &)> &onFile)
{
    if (levels.empty() || expected.size() != levels.size() + 1)
        return RemoveBelowResult::Changed;
    for (const std::filesystem::path &level : levels)
        if (!isPlainLevel(level.native()))
            return RemoveBelowResult::Changed;
    // Every level from the root down stays open, so each is found from the very folder checked
    // above it, never by a path resolved again.
    std::vector<int> open;
    const auto closeAll = [&open] {
        for (const int fd : open)
            ::close(fd);
        open.clear();
    };
    const int rootFd = ::open(root.c_str(), kReadFlags & ~O_NOFOLLOW);
    if (rootFd < 0)
        return RemoveBelowResult::Changed;
    open.push_back(rootFd);
    if (!isFolder(rootFd, expected[0])) {
        closeAll();
        return RemoveBelowResult::Changed;
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        const bool last = i + 1 == levels.size();
        // The folder to delete may lack rights that the walk grants it (through its descriptor).
        const int fd = last ? openFolder(open.back(), levels[i].c_str())
                            : ::openat(open.back(), levels[i].c_str(), kReadFlags);
        if (fd < 0) {
            closeAll();
            return RemoveBelowResult::Changed;
        }
        open.push_back(fd);
        if (!isFolder(fd, expected[i + 1])) {
            closeAll();
            return RemoveBelowResult::Changed;
        }
    }
    const int target = open.back();
    open.pop_back();
    // removeContents closes `target`; the folder itself goes from its parent's descriptor (an
    // empty folder only: whatever took its name meanwhile, nothing below is followed).
    bool gone = false;
    if (removeContents(target, onFile))
        gone = ::unlinkat(open.back(), levels.back().c_str(), AT_REMOVEDIR) == 0;
    closeAll();
    return gone ? RemoveBelowResult::Removed : RemoveBelowResult::Partly;
}

void RemoveTree(const std::filesystem::path &folder, const std::function<void(const std::string &)> &onFile)
{
    const std::string path = folder.string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        ::unlink(path.c_str()); // a link is removed as a link
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    const int fd = openFolder(AT_FDCWD, path.c_str());
    if (fd >= 0 && !removeContents(fd, onFile))
        return;
    ::rmdir(path.c_str());
}

} // namespace files
