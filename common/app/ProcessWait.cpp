// StartAndWaitProcess: it needs the application and its message box, so it lives in
// orvik_common.
#include "ProcessWait.h"

#include "Application.h"
#include "MessageBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

void StartAndWaitProcess(const QString &program, const QStringList &arguments)
{
    // Heap object without parent: when the application quits while we wait, the program goes
    // on by itself and the wait ends at once.
    auto *process = new QProcess();
    process->setProgram(program);
    process->setArguments(arguments);
    // A program that reads its input gets end of file at once instead of waiting for ever.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(QIODevice::NotOpen);
    if (!process->waitForStarted(10000)) {
        process->deleteLater();
        ShowMessageBox(QApplication::activeWindow(), ApplicationTitle(),
                       QStringLiteral("Ошибка запуска внешнего процесса"), MsgIcon::None);
        return;
    }
    QEventLoop loop;
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer poll; // notices a termination request made from a handler that runs meanwhile
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (ApplicationTerminating())
            loop.quit();
    });
    poll.start(50);
    if (process->state() != QProcess::NotRunning && !ApplicationTerminating())
        loop.exec();
    if (process->state() == QProcess::NotRunning)
        process->deleteLater();
    else
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}
