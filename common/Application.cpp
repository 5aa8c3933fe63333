/*
 * Shows exceptions thrown by event handlers in an error box instead of letting them leave the
 * event loop, and keeps one flag that says the application is ending. A termination request or
 * Qt's aboutToQuit sets the flag, and it stays set until it is reset.
 */
#include "Application.h"

#include "MessageBox.h"

#include <QMetaObject>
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
    // _Exit runs no destructors or atexit handlers and may drop buffered output, so the streams
    // are flushed first.
    std::fflush(nullptr);
    std::_Exit(code);
}

void RequestApplicationTerminate()
{
    g_terminating = true;
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
}

bool ApplicationTerminating() { return g_terminating; }

void ResetApplicationTerminating() { g_terminating = false; }
