#include "Application.h"

#include "MessageBox.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {
bool g_terminating = false;
}

OrvikApplication::OrvikApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    connect(this, &QCoreApplication::aboutToQuit, [] { g_terminating = true; });
}

bool OrvikApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}

int EndProcess(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

namespace {
// Quits once control is back in the application's own event loop: a box or a wait that the
// current handler opens after asking to end still runs to its end.
void QuitFromTheMainLoop()
{
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(20, QCoreApplication::instance(), &QuitFromTheMainLoop);
        return;
    }
    QCoreApplication::quit();
}
} // namespace

void RequestApplicationTerminate()
{
    g_terminating = true;
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QuitFromTheMainLoop, Qt::QueuedConnection);
}

bool ApplicationTerminating() { return g_terminating; }

void ResetApplicationTerminating() { g_terminating = false; }
