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

#include "RemoveTree.h"

namespace {

// A name as the report shows it: bytes that are not UTF-8 and control characters (a line
// break in a name among them) become U+FFFD, so every name is one line.
QString reportName(const char *name)
{
    QString text = QString::fromUtf8(name);
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(QChar::ReplacementCharacter);
    return text;
}

} // namespace

bool MyRemoveDir(const QString &sDir, const std::function<void(const QString &)> &onFile)
{
    const QByteArray path = QFile::encodeName(sDir);
    files::RemoveTree(std::filesystem::path(path.toStdString()), [&onFile](const std::string &name) {
        if (onFile)
            onFile(reportName(name.c_str()));
    });
    return true;
}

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
