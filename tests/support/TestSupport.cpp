/*
 * Swaps in a message box handler that records requests and takes Yes/No answers from a queue, and
 * runs openbox as a child process; the destructors undo both.
 */
#include "TestSupport.h"

#include <QTest>

MessageBoxRecorder::MessageBoxRecorder() { install(); }

void MessageBoxRecorder::install()
{
    SetMessageBoxHandler([this](const MessageBoxRequest &request) {
        boxes.push_back(request);
        if (onShow)
            onShow(request);
        // An Ok-only box returns before the queue is read, so it uses up no scripted answer.
        if (request.buttons == MsgButtons::Ok)
            return MsgResult::Ok;
        if (answers.empty())
            return MsgResult::Yes;
        const MsgResult answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler({}); }

WindowManager::WindowManager() : m_process(std::make_unique<QProcess>())
{
    m_process->start(QStringLiteral("openbox"), {QStringLiteral("--replace")});
    started = m_process->waitForStarted(5000);
    QTest::qWait(1500); // until it manages the windows already there
}

WindowManager::~WindowManager()
{
    m_process->terminate();
    // terminate() only asks; a process still running after 3 s is killed and waited for again.
    if (!m_process->waitForFinished(3000))
        m_process->kill();
    m_process->waitForFinished(3000);
}

QString MessageBoxRecorder::texts() const
{
    QStringList all;
    for (const auto &box : boxes)
        all << box.text;
    return all.join(QLatin1Char('\n'));
}
