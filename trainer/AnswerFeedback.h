#pragma once
// The finish page's lines of feedback on the three answers: the analysis runs on a worker
// thread after the page shows, the lines say that it is working, and a result that arrives
// after the next student has begun (or after the window has gone) is dropped.
#include "RecordFigures.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class QLabel;
class QThread;
class QWidget;

class AnswerFeedback : public QObject {
    Q_OBJECT
public:
    // Creates the lines on the finish page.
    explicit AnswerFeedback(QWidget *finishPage);
    // Stops a running analysis and waits for it (briefly: it looks at its stop flag every
    // second of audio).
    ~AnswerFeedback() override;

    // Starts the analysis of the record folder's answers.
    void Start(const QString &recordFolder);
    // The next student: the lines are cleared and a running analysis is stopped and ignored.
    void Drop();
    bool Busy() const { return m_job != nullptr && !m_figures; }
    // The figures of the current answers once the analysis has ended.
    const std::optional<feedback::RecordFigures> &Figures() const { return m_figures; }
    QLabel *Line(int k) const { return m_lines[std::size_t(k)]; }
    // The short line of each answer.
    // `timePercent`: the run's time (150, 200 for extended time), which lengthens the answer's limit.
    static QString ReadingLine(const feedback::ReadingFigures &reading, int timePercent = 100);
    static QString DialogueLine(const feedback::DialogueFigures &dialogue);
    static QString MonologueLine(const feedback::MonologueFigures &monologue, int timePercent = 100);

signals:
    // The figures of the current answers are shown.
    void Ready();

private:
    struct Job {
        QString folder;
        std::atomic<bool> stop{false};
        feedback::RecordFigures result;
    };
    void Show(const feedback::RecordFigures &figures);
    void OpenText();
    void StopJob();

    QWidget *m_page;
    std::array<QLabel *, 3> m_lines{};
    std::shared_ptr<Job> m_job;
    QPointer<QThread> m_thread;
    std::optional<feedback::RecordFigures> m_figures;
};
