#include "Files.h"

#include "Application.h"
#include "MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {
bool isLink(const QFileInfo &info) { return info.isSymbolicLink() || info.isJunction(); }

void makeWritable(const QString &path)
{
    QFile::Permissions permissions = QFile::permissions(path) | QFile::WriteOwner | QFile::ReadOwner;
    if (QFileInfo(path).isDir())
        permissions |= QFile::ExeOwner;
    QFile::setPermissions(path, permissions);
}
} // namespace

bool MyRemoveDir(const QString &sDir, const std::function<void(const QString &)> &onFile)
{
    const QFileInfo top(sDir);
    if (isLink(top)) {
        QFile::remove(sDir);
        return true;
    }
    if (!top.isDir())
        return true;
    makeWritable(sDir);
    QDir dir(sDir);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString full = sDir + QDir::separator() + entry.fileName();
        if (!isLink(entry) && entry.isDir()) {
            MyRemoveDir(full, onFile);
            continue;
        }
        if (!isLink(entry))
            makeWritable(full);
        QFile::remove(full);
        if (onFile)
            onFile(entry.fileName());
    }
    QDir().rmdir(sDir);
    return true;
}

void StartAndWaitProcess(const QString &program, const QStringList &arguments)
{
    // Heap object without parent: when the application quits while we wait, the program goes
    // on by itself and the wait ends at once.
    auto *process = new QProcess();
    process->setProgram(program);
    process->setArguments(arguments);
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
