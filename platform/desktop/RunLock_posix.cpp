#include "Desktop.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {
namespace {
// Opens the lock file without following a link and without blocking on anything that is not
// a plain file (the data folder is shared by every account).
int openLockFile(const std::filesystem::path &path, bool create)
{
    const std::string name = path.string();
    int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    const int fd = ::open(name.c_str(), flags, 0644);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

RunLock::RunLock(const std::filesystem::path &path)
{
    const int fd = openLockFile(path, true);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_handle = fd;
}

RunLock::~RunLock()
{
    if (m_handle != -1)
        ::close(int(m_handle));
}

bool LockHeld(const std::filesystem::path &path)
{
    const int fd = openLockFile(path, false);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // closing releases our own hold
    return !free;
}

} // namespace desktop
