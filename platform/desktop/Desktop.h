#pragma once
// The desktop session: the list of top-level windows, a lock that the running trainer holds,
// the deletion of a file at the user's next logon, and the system's font configuration.
// Standard C++: X11, flock and XDG autostart on Linux; the window list, a shared file and the
// RunOnce value on Windows (Desktop_win.cpp). Text is UTF-8.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace desktop {

struct TopLevelWindow {
    std::string title; // at most 255 characters
    bool owned = false; // the window has an owner (a dialog of another window)
};

// The top-level client windows of the display, bottom first (the order on the screen).
// Empty when no window system can be reached.
std::vector<TopLevelWindow> TopLevelWindows();

// A lock a program holds for as long as it runs; the kernel releases it when the process ends,
// however it ends. Several holders may share it; LockHeld() tells whether anyone holds it.
class RunLock {
public:
    // Takes a shared hold of the lock file `path` (created when missing). A path that is a
    // link, not a plain file, or cannot be opened leaves the object without a hold.
    explicit RunLock(const std::filesystem::path &path);
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;
    bool held() const { return m_handle != -1; }

private:
    std::intptr_t m_handle = -1; // a file descriptor, or a Windows file handle
};

// True when some process holds the lock file `path`.
bool LockHeld(const std::filesystem::path &path);

// Arranges that `file` (and nothing else) is deleted when the user next logs on; the
// arrangement removes itself afterwards. False when it cannot be stored. On Windows the
// arrangement is the RunOnce value NextLogonValueName() of the current user: the command
// interpreter with /C DEL and the file's full path in double quotes.
bool DeleteAtNextLogon(const std::filesystem::path &file);
// Where DeleteAtNextLogon keeps its arrangement on Linux (for tests and the uninstaller's
// report); empty on Windows.
std::filesystem::path NextLogonEntryPath();
// The RunOnce value's key below HKEY_CURRENT_USER and its name (Windows).
inline constexpr const char *kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr const char *kNextLogonValueName = "OrvikOGEEnglishPersonalDelete";

// Reads the system's font configuration and its font caches ahead of the first text a program
// draws (fontconfig on Linux; Windows keeps its fonts ready, so nothing is done there). Safe on
// any thread, before or while the application object is set up; a second call costs nothing.
void LoadFontConfiguration();

// Connects to the desktop's session bus. The first widget a program makes asks for it (Qt's
// accessibility bridge) and waits for the connection, which takes milliseconds, more where the
// bus has to be started; a worker thread that connects first saves the main thread the wait.
// Call with the application object in place; safe on any thread. Nothing on Windows.
void ConnectSessionBus();

} // namespace desktop
