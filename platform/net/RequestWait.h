#pragma once
// Runs blocking work (a request) on a worker thread while the calling user-interface thread
// waits in a local event loop that takes no user input: windows stay painted and answer the
// window manager, but no click, key or close of a window can start anything meanwhile.
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QEvent;
class QObject;
QT_END_NAMESPACE

namespace net {

// Runs `work` and returns when it has ended; an exception of `work` is thrown here. Without an
// application object the work simply runs on the calling thread.
// Outside a UserCancel the user's input waits until the work has ended. Inside one, the user's
// input is dropped instead, except that the one action the scope names (the close of its
// window) cancels it: the work is handed the scope's flag (null outside a scope), which it
// passes on to its requests (HttpClient's `cancel`).
void RunWhileWindowsWait(const std::function<void(const std::atomic<bool> *cancel)> &work);
// The same for work that cannot be cancelled (a pause, a request without a cancel flag).
void RunWhileWindowsWait(const std::function<void()> &work);

// True while RunWhileWindowsWait waits for work (a handler that would start a second network
// operation, e.g. a timer, waits until it is false).
bool RequestInProgress();

// While it lives (on the user-interface thread), the student may stop the requests that
// RunWhileWindowsWait runs: an event of the user for which `isCancelRequest` answers true
// (the close of the window that shows the work: its title-bar button, Escape in it) cancels
// the running request (NetError::Kind::Cancelled, within about a second) and every later one
// of the scope, which then fails at once. Scopes nest; the innermost one applies.
class UserCancel {
public:
    explicit UserCancel(std::function<bool(QObject *receiver, QEvent *event)> isCancelRequest);
    ~UserCancel();
    UserCancel(const UserCancel &) = delete;
    UserCancel &operator=(const UserCancel &) = delete;

    void Cancel();
    bool Cancelled() const;
    // Throws NetError (Kind::Cancelled) once the scope is cancelled.
    void ThrowIfCancelled() const;

private:
    friend void RunWhileWindowsWait(const std::function<void(const std::atomic<bool> *cancel)> &work);
    std::function<bool(QObject *, QEvent *)> m_isCancelRequest;
    std::shared_ptr<std::atomic<bool>> m_flag;
    UserCancel *m_outer = nullptr;
};

} // namespace net
