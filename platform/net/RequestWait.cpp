#include "RequestWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace net {
namespace {
int g_waiting = 0; // touched by the user-interface thread only
}

bool RequestInProgress() { return g_waiting > 0; }

void RunWhileWindowsWait(const std::function<void()> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    struct Shared {
        std::atomic<bool> done{false};
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    QEventLoop loop;
    ++g_waiting;
    std::thread worker([shared, &work, loopPtr = &loop] {
        try {
            work();
        } catch (...) {
            shared->error = std::current_exception();
        }
        shared->done = true;
        QMetaObject::invokeMethod(loopPtr, "quit", Qt::QueuedConnection);
    });
    // The loop object outlives the worker: the thread is joined below before it goes away.
    while (!shared->done) {
        // A loop that cannot run (the application is quitting) leaves the waiting to join().
        if (loop.exec(QEventLoop::ExcludeUserInputEvents) != 0)
            break;
    }
    worker.join();
    --g_waiting;
    if (shared->error)
        std::rethrow_exception(shared->error);
}

} // namespace net
