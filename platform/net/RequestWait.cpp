#include "RequestWait.h"

#include "HttpClient.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <thread>

namespace net {
namespace {
int g_waiting = 0;                  // touched by the user-interface thread only
UserCancel *g_innermost = nullptr;  // likewise

// Events that come from the user: pointer, keys, touch, tablet, drag and drop, window close.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::EnterWhatsThisMode:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Drops the user's input while a cancellable request runs; the scope's own action cancels it.
class CancellingInputFilter : public QObject {
public:
    explicit CancellingInputFilter(UserCancel &scope, const std::function<bool(QObject *, QEvent *)> &isCancel)
        : m_scope(scope), m_isCancel(isCancel) {}
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // Only what the window system delivers is the user's; a close the program itself asks
        // for (QWidget::close) goes through.
        if (!event->spontaneous() || !IsUserInput(event->type()))
            return false;
        if (m_isCancel && m_isCancel(receiver, event))
            m_scope.Cancel();
        return true;
    }

private:
    UserCancel &m_scope;
    const std::function<bool(QObject *, QEvent *)> &m_isCancel;
};
} // namespace

bool RequestInProgress() { return g_waiting > 0; }

UserCancel::UserCancel(std::function<bool(QObject *, QEvent *)> isCancelRequest)
    : m_isCancelRequest(std::move(isCancelRequest)), m_flag(std::make_shared<std::atomic<bool>>(false)),
      m_outer(g_innermost)
{
    g_innermost = this;
}

UserCancel::~UserCancel()
{
    if (g_innermost == this)
        g_innermost = m_outer;
}

void UserCancel::Cancel() { *m_flag = true; }

bool UserCancel::Cancelled() const { return *m_flag; }

void UserCancel::ThrowIfCancelled() const
{
    if (Cancelled())
        throw NetError(NetError::Kind::Cancelled, QStringLiteral("Загрузка прервана."));
}

void RunWhileWindowsWait(const std::function<void()> &work)
{
    RunWhileWindowsWait([&work](const std::atomic<bool> *) { work(); });
}

void RunWhileWindowsWait(const std::function<void(const std::atomic<bool> *cancel)> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work(nullptr);
        return;
    }
    UserCancel *scope = g_innermost;
    if (scope)
        scope->ThrowIfCancelled();
    struct Shared {
        std::atomic<bool> done{false};
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    std::shared_ptr<const std::atomic<bool>> flag = scope ? scope->m_flag : nullptr;
    QEventLoop loop;
    ++g_waiting;
    std::thread worker([shared, flag, &work, loopPtr = &loop] {
        try {
            work(flag.get());
        } catch (...) {
            shared->error = std::current_exception();
        }
        shared->done = true;
        QMetaObject::invokeMethod(loopPtr, "quit", Qt::QueuedConnection);
    });
    // Inside a scope the user's input is taken (and dropped) so that its close can cancel;
    // otherwise it waits in the window system's queue until the work has ended.
    std::unique_ptr<CancellingInputFilter> filter;
    if (scope) {
        filter = std::make_unique<CancellingInputFilter>(*scope, scope->m_isCancelRequest);
        app->installEventFilter(filter.get());
    }
    const QEventLoop::ProcessEventsFlags flags =
        scope ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    // The loop object outlives the worker: the thread is joined below before it goes away.
    while (!shared->done) {
        // A loop that cannot run (the application is quitting) leaves the waiting to join().
        if (loop.exec(flags) != 0)
            break;
    }
    worker.join();
    if (filter)
        app->removeEventFilter(filter.get());
    --g_waiting;
    if (shared->error)
        std::rethrow_exception(shared->error);
}

} // namespace net
