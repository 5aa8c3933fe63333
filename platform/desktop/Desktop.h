#pragma once
// The desktop session: the list of top-level windows, a lock that the running trainer holds,
// and the deletion of a file at the user's next logon.
#include <QList>
#include <QString>

namespace desktop {

struct TopLevelWindow {
    QString title; // at most 255 characters
    bool owned = false; // the window has an owner (a dialog of another window)
};

// The top-level client windows of the display, bottom first (the order on the screen).
// Empty when no window system can be reached.
QList<TopLevelWindow> TopLevelWindows();

// A lock a program holds for as long as it runs; the kernel releases it when the process ends,
// however it ends. Several holders may share it; LockHeld() tells whether anyone holds it.
class RunLock {
public:
    // Takes a shared hold of the lock file `path` (created when missing). A path that is a
    // link, not a plain file, or cannot be opened leaves the object without a hold.
    explicit RunLock(const QString &path);
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// True when some process holds the lock file `path`.
bool LockHeld(const QString &path);

// Arranges that `file` (and nothing else) is deleted when the user next logs on; the
// arrangement removes itself afterwards. False when it cannot be stored.
bool DeleteAtNextLogon(const QString &file);
// Where DeleteAtNextLogon keeps its arrangement (for tests and the uninstaller's report).
QString NextLogonEntryPath();

} // namespace desktop
