/*
 * Finds out whether users other than root and the process's own effective user could alter a path,
 * and reads settings and creates files on that basis. Examine walks from the root down and reports
 * the first level that fails. MachineSetting reads the configuration file only after that check,
 * and MachineDataFolder and MachineWideMode build on its answer. OpenFolderNoLinks descends the
 * same levels by descriptor rather than by whole path, and CreateNewFileAt works relative to a
 * folder descriptor that stays the caller's to close.
 */
#include "Trust.h"

#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace trust {
namespace fs = std::filesystem;

namespace {

bool TrustedOwner(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// The levels of an absolute, lexically normal path: "/", "/a", "/a/b" ...
std::vector<fs::path> Levels(const fs::path &path)
{
    std::error_code ec;
    // If the current folder can't be determined, this gives an empty path, hence no levels, which
    // Examine reports as Missing.
    fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
    absolute = absolute.lexically_normal();
    std::vector<fs::path> levels;
    fs::path level;
    for (const fs::path &part : absolute) {
        if (part.empty())
            continue;
        level = level.empty() ? part : level / part;
        levels.push_back(level);
    }
    // A trailing separator leaves an empty last part, skipped above; "a/." is "a".
    return levels;
}

} // namespace

Finding Examine(const fs::path &path, bool missingTailAllowed)
{
    const std::vector<fs::path> levels = Levels(path);
    if (levels.empty())
        return {Problem::Missing, path, 0};
    for (size_t i = 0; i < levels.size(); ++i) {
        const fs::path &level = levels[i];
        const bool last = i + 1 == levels.size();
        struct stat st {};
        if (::lstat(level.c_str(), &st) != 0) {
            // The levels above have already passed, so a missing one ends the walk without a
            // finding.
            if (errno == ENOENT && missingTailAllowed)
                return {};
            return {errno == ENOENT ? Problem::Missing : Problem::Unreadable, level, 0};
        }
        // lstat doesn't follow links, so a link is seen here as itself, at any level.
        if (S_ISLNK(st.st_mode))
            return {Problem::Link, level, 0};
        if (!last && !S_ISDIR(st.st_mode))
            return {Problem::NotFolder, level, 0};
        if (!TrustedOwner(st.st_uid))
            return {Problem::OtherOwner, level, unsigned(st.st_uid)};
        // Others may add entries to a sticky folder but cannot replace or rename ours.
        const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        // A folder with mode 1777 passes, while one with 0777 or a file with 0664 is reported.
        if (othersWrite && !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)))
            return {Problem::OthersWrite, level, 0};
    }
    return {};
}

bool OnlyRootOrMeCanWrite(const fs::path &path) { return Examine(path).problem == Problem::None; }

fs::path MachineConfigFile()
{
    const char *own = std::getenv("ORVIK_MACHINE_CONF");
    if (own && *own)
        return fs::path(own);
    return fs::path("/etc/orvik-oge/orvik-oge.conf");
}

std::optional<std::string> MachineSetting(const std::string &section, const std::string &key)
{
    const fs::path file = MachineConfigFile();
    struct stat st {};
    // Examine also accepts a folder as the last level, so the regular-file test is needed besides
    // it.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !OnlyRootOrMeCanWrite(file))
        return std::nullopt;
    std::string value = ini::ReadString(file, section, key, std::string());
    if (value.empty())
        return std::nullopt;
    return value;
}

fs::path MachineDataFolder()
{
    const std::optional<std::string> folder = MachineSetting("options", "DataFolder");
    // MachineSetting turns an empty value into nullopt, so front() has a character to read.
    if (!folder || folder->front() != '/')
        return {};
    std::string text = *folder;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return fs::path(text);
}

bool MachineWideMode()
{
    const char *profile = std::getenv("ALLUSERSPROFILE");
    return (profile && *profile) || !MachineDataFolder().empty();
}

int OpenFolderNoLinks(const fs::path &path, bool create, unsigned mode)
{
    const std::vector<fs::path> levels = Levels(path);
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Level 0 is "/", already open. Each further name is looked up in the descriptor held, so
    // renaming an upper folder meanwhile can't divert the walk.
    for (size_t i = 1; i < levels.size(); ++i) {
        const std::string name = levels[i].filename().string();
        int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0 && errno == ENOENT && create) {
            const bool made = ::mkdirat(fd, name.c_str(), mode_t(mode)) == 0;
            // EEXIST means another process made the folder first; it is opened below and keeps its
            // own mode.
            if (!made && errno != EEXIST) {
                const int failure = errno;
                ::close(fd);
                errno = failure;
                return -1;
            }
            sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The umask takes bits away from mkdir's mode: a folder made here gets exactly `mode`.
            if (made && sub >= 0)
                (void)::fchmod(sub, mode_t(mode));
        }
        // close may overwrite errno, so the openat result is saved first.
        const int failure = errno;
        ::close(fd);
        if (sub < 0) {
            errno = failure;
            return -1;
        }
        fd = sub;
    }
    return fd;
}

bool CreateNewFileAt(int folderFd, const std::string &name, const std::string &data, unsigned mode)
{
    std::random_device random;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x", random(), random());
    const std::string fresh = name + suffix;
    const int fd = ::openat(folderFd, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode_t(mode)) == 0;
    size_t done = 0;
    // write may take only part of the data, so the loop resumes at `done`; an interrupted call is
    // repeated.
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    // The data is synced before the link below, so `name` never shows a half-written file.
    ok = ok && ::fsync(fd) == 0;
    int failure = errno;
    ::close(fd);
    // A hard link refuses to replace what stands at `name`, a link included.
    if (ok && ::linkat(folderFd, fresh.c_str(), folderFd, name.c_str(), 0) != 0) {
        ok = false;
        failure = errno;
    }
    ::unlinkat(folderFd, fresh.c_str(), 0);
    if (!ok)
        errno = failure;
    return ok;
}

} // namespace trust
