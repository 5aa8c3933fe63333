/*
 * Runs the analysis of a student's answers off the window's thread and shows one line for each
 * answer. Start drops the previous state, creates a Job shared with a new worker thread and
 * returns at once; the thread's finished signal brings the result back to Show, which stores the
 * figures, fills the lines and emits Ready. m_job marks the current run: a result is shown only if
 * its job is still that one and was not stopped. The labels and m_figures are touched on the
 * window's thread alone, and the worker sees nothing but its job.
 */
#include "AnswerFeedback.h"
#include "Reading.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTextBrowser>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

QString Seconds(double s) { return QString::number(std::lround(s)); }

// Rounds to whole seconds first, then splits: 75.4 gives "1:15" and 5 gives "0:05".
QString MinutesSeconds(double s)
{
    const long total = std::lround(s);
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

AnswerFeedback::AnswerFeedback(QWidget *finishPage)
    : QObject(finishPage), m_page(finishPage)
{
    // Below the answers' rows, above the buttons: one line each.
    for (int k = 0; k < 3; ++k) {
        auto *line = new QLabel(finishPage);
        line->setObjectName(QStringLiteral("LabelFeedback%1").arg(k + 1));
        // The rows lie 32 pixels apart, at 336, 368 and 400.
        line->setGeometry(250, 336 + 32 * k, 550, 30);
        line->setWordWrap(true);
        line->setTextFormat(Qt::RichText);
        line->setStyleSheet(QStringLiteral("QLabel { color: #303030; }"));
        m_lines[std::size_t(k)] = line;
    }
    // The link to the marked text is part of the first answer's line, so the other two need no
    // connection.
    connect(m_lines[0], &QLabel::linkActivated, this, [this] { OpenText(); });
}

AnswerFeedback::~AnswerFeedback()
{
    StopJob();
    // The wait is limited to 10 seconds so that closing cannot hang. m_thread is already null if
    // the thread has ended and been deleted.
    if (m_thread)
        m_thread->wait(10000);
}

void AnswerFeedback::StopJob()
{
    // Letting go of the job does not destroy it under the worker, which holds its own shared
    // pointer and finds the stop flag there.
    if (m_job)
        m_job->stop = true;
    m_job.reset();
}

void AnswerFeedback::Drop()
{
    StopJob();
    m_figures.reset();
    for (QLabel *line : m_lines)
        line->clear();
}

void AnswerFeedback::Start(const QString &recordFolder)
{
    Drop();
    auto job = std::make_shared<Job>();
    job->folder = recordFolder;
    m_job = job;
    m_lines[0]->setText(QStringLiteral("Идёт разбор ответов…"));
    // The worker holds only its job; the page may go before it ends.
    QThread *thread = QThread::create([job] {
#ifdef Q_OS_LINUX
        // A background job: it yields to the window and to the next student's recording.
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
#endif
        // The result needs no lock: the worker writes it before finishing, and the window reads it
        // after the finished signal.
        job->result = feedback::KeptOrAnalysedFigures(job->folder, &job->stop);
    });
    thread->setObjectName(QStringLiteral("AnswerFeedback"));
    // With this as the context object, the lambda runs on its thread, and the connection
    // disappears together with it.
    connect(thread, &QThread::finished, this, [this, job] {
        // A finished signal may already be queued when the next Start replaces the job, so being
        // finished is not enough to be shown.
        if (job == m_job && !job->stop)
            Show(job->result);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_thread = thread;
    thread->start();
}

QString AnswerFeedback::ReadingLine(const feedback::ReadingFigures &r, int timePercent)
{
    // The lines are rich text, so a note is escaped before it is put in.
    if (!r.analysed)
        return QStringLiteral("Ответ 1: %1").arg(r.note.toHtmlEscaped());
    QString line = QStringLiteral("Ответ 1: прочитано %1 из %2 слов текста (%3%), %4 слов в минуту")
                       .arg(r.wordsRead)
                       .arg(r.wordsInText)
                       .arg(std::lround(r.share * 100))
                       .arg(std::lround(r.wordsPerMinute));
    // The limit is two minutes at 100 percent; at 150 it becomes 2 * 150 / 100 = 3.
    line += r.withinTime ? QStringLiteral(", текст дочитан за %1 минуты.").arg(2 * timePercent / 100)
                         : QStringLiteral(", текст не дочитан.");
    line += QStringLiteral(" <a href=\"text\">Текст с пропусками</a>");
    return line;
}

QString AnswerFeedback::DialogueLine(const feedback::DialogueFigures &d)
{
    if (!d.analysed)
        return QStringLiteral("Ответ 2: %1").arg(d.note.toHtmlEscaped());
    QStringList seconds;
    for (double s : d.secondsSpoken) {
        const QString text = Seconds(s);
        // The test uses the unrounded time: 0.7 s is printed as "1" but still marked red.
        seconds << (s < 1.0 ? QStringLiteral("<b style=\"color:#b00000\">%1</b>").arg(text) : text);
    }
    QString line = QStringLiteral("Ответ 2: речь в шести ответах, с: %1").arg(seconds.join(QStringLiteral(" · ")));
    if (d.emptyAnswers > 0)
        line += QStringLiteral(" (без ответа: %1)").arg(d.emptyAnswers);
    return line + u'.';
}

QString AnswerFeedback::MonologueLine(const feedback::MonologueFigures &m, int timePercent)
{
    if (!m.analysed)
        return QStringLiteral("Ответ 3: %1").arg(m.note.toHtmlEscaped());
    // The limit of 120 seconds grows with the run's time: 150 percent gives 180, shown as "3:00".
    QString line = QStringLiteral("Ответ 3: речь %1 из %2, самая длинная пауза %3 с")
                       .arg(MinutesSeconds(m.secondsSpoken), MinutesSeconds(120.0 * timePercent / 100),
                            Seconds(m.longestPauseS));
    if (m.approxWords > 0)
        line += QStringLiteral(", примерно %1 слов (около %2 в минуту)")
                    .arg(m.approxWords)
                    .arg(std::lround(m.approxWordsPerMinute));
    line += u'.';
    // A note can accompany a successful analysis too, and then follows the figures.
    if (!m.note.isEmpty())
        line += u' ' + m.note.toHtmlEscaped();
    return line;
}

void AnswerFeedback::Show(const feedback::RecordFigures &figures)
{
    // Stored before the signal, so that a slot connected to Ready finds the figures and Busy()
    // already false.
    m_figures = figures;
    m_lines[0]->setText(ReadingLine(figures.reading, figures.timePercent));
    m_lines[1]->setText(DialogueLine(figures.dialogue));
    m_lines[2]->setText(MonologueLine(figures.monologue, figures.timePercent));
    emit Ready();
}

void AnswerFeedback::OpenText()
{
    if (!m_figures)
        return;
    // The window is not modal and frees itself on closing. It receives its text once, so it keeps
    // showing it after Drop has cleared the figures.
    auto *dialog = new QDialog(m_page->window());
    dialog->setObjectName(QStringLiteral("ReadingTextView"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Задание 1: текст с пропусками"));
    auto *layout = new QVBoxLayout(dialog);
    auto *text = new QTextBrowser(dialog);
    text->setHtml(feedback::MarkedTextHtml(m_figures->reading));
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    layout->addWidget(buttons);
    dialog->resize(640, 420);
    dialog->show();
}
