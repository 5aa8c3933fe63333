#pragma once
// Helpers of the tests that use the application layer: message boxes and a window manager.
#include "MessageBox.h"
#include "TestSupportCore.h"

#include <QProcess>
#include <functional>
#include <memory>
#include <vector>

// Answers message boxes without a user and remembers them. Installed for the object's lifetime.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    std::vector<MessageBoxRequest> boxes;
    // Answers for Yes/No boxes, taken in order; Yes when the list runs out.
    std::vector<MsgResult> answers;
    // Called with each box as it shows, before it is answered (what a user might do meanwhile).
    std::function<void(const MessageBoxRequest &)> onShow;
    QString texts() const; // all texts, one per line
    // Installs the recorder again (after a test let real boxes show with SetMessageBoxHandler({})).
    void install();
};

// A window manager (openbox) on the test's display for the object's lifetime; it keeps
// _NET_CLIENT_LIST_STACKING and gives the focus back to a window when a box over it closes.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;
    bool started = false;

private:
    std::unique_ptr<QProcess> m_process;
};
