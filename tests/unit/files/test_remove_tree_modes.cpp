// Deleting a tree with a folder its owner may not read: the folder gets the owner's rights
// through a descriptor of that folder, so a link that another account puts at its name at the
// last moment takes nothing. The mode-changing calls of the C library are wrapped here: the
// first one swaps the folder for a link to a folder outside, then runs the real call.
#include "RemoveTree.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
bool g_swapArmed = false;
std::string g_lockedFolder; // swapped for a link ...
std::string g_victimFolder; // ... to this folder

void swapInLink()
{
    if (!g_swapArmed)
        return;
    g_swapArmed = false;
    ::rename(g_lockedFolder.c_str(), (g_lockedFolder + ".moved").c_str());
    if (::symlink(g_victimFolder.c_str(), g_lockedFolder.c_str()) != 0)
        std::perror("symlink");
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" {
int chmod(const char *path, mode_t mode) noexcept
{
    swapInLink();
    return real<int (*)(const char *, mode_t)>("chmod")(path, mode);
}
int fchmod(int fd, mode_t mode) noexcept
{
    swapInLink();
    return real<int (*)(int, mode_t)>("fchmod")(fd, mode);
}
int fchmodat(int dirFd, const char *path, mode_t mode, int flags) noexcept
{
    swapInLink();
    return real<int (*)(int, const char *, mode_t, int)>("fchmodat")(dirFd, path, mode, flags);
}
}

namespace {

mode_t modeOf(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

void writeFile(const std::string &path)
{
    std::ofstream(path) << "x";
}

// The case, run as an account without privileges (the super-user reads every folder, so the
// owner's rights would never be needed). An empty result is success, else what went wrong.
std::string runCase(const std::string &base, bool swap)
{
    const std::string root = base + "/tree";
    g_lockedFolder = root + "/locked";
    g_victimFolder = base + "/victim";
    fs::create_directories(g_lockedFolder + "/inner");
    writeFile(g_lockedFolder + "/inner/file");
    writeFile(g_lockedFolder + "/file");
    fs::create_directories(g_victimFolder);
    writeFile(g_victimFolder + "/keep");
    ::chmod(g_lockedFolder.c_str(), 0300); // may be entered and written, not read
    ::chmod(g_victimFolder.c_str(), 0500);
    g_swapArmed = swap;

    files::RemoveTree(root);
    g_swapArmed = false;

    std::string failure;
    if (modeOf(g_victimFolder) != 0500)
        failure += "the folder behind the link got mode " + std::to_string(modeOf(g_victimFolder)) + "; ";
    if (!fs::exists(g_victimFolder + "/keep"))
        failure += "a file behind the link was deleted; ";
    if (!swap && fs::exists(fs::symlink_status(root)))
        failure += "the tree with a folder without read right stayed; ";
    if (swap && fs::exists(g_lockedFolder + ".moved/file"))
        failure += "the folder itself was not emptied; ";
    return failure;
}

// Runs the case in a child process as the account "nobody" when this runs as the super-user,
// else as it is.
std::string runUnprivileged(bool swap)
{
    char pattern[] = "/tmp/orvik-modes-XXXXXX";
    const char *made = ::mkdtemp(pattern);
    if (!made)
        return "no temporary folder";
    const std::string base = made;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const bool root = ::geteuid() == 0;
    if (root && ::chown(base.c_str(), 65534, 65534) != 0)
        return "chown failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(3);
        const std::string failure = runCase(base, swap);
        if (::write(pipeFds[1], failure.data(), failure.size()) < 0)
            _exit(4);
        _exit(0);
    }
    ::close(pipeFds[1]);
    std::string failure;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        failure.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failure += "the child ended with status " + std::to_string(status);
    // Tidy up as the super-user (or the owner), rights given back first.
    std::error_code ignored;
    for (const char *name : {"/tree/locked", "/tree/locked.moved", "/victim"})
        ::chmod((base + name).c_str(), 0700);
    fs::remove_all(base, ignored);
    return failure;
}

} // namespace

TEST(RemoveTreeModes, AFolderWithoutReadRightGoes)
{
    EXPECT_EQ(runUnprivileged(false), "");
}

TEST(RemoveTreeModes, ALinkSwappedInBeforeTheModeChangeTakesNothing)
{
    EXPECT_EQ(runUnprivileged(true), "");
}
