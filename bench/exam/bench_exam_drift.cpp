// How far the ends of the run's phases drift from their ideal times at the real one-second tick.
// The count-down before the task 1 answer (6 ticks) and the answer itself (120 ticks) run on the
// real timers with the media calls replaced by no-ops; the budget is 0.05 % of the elapsed time.
#include "Application.h"
#include "ExamClock.h"
#include "Main.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

// Stands in for the recorder and player, so that the timers alone decide when things happen. It
// stamps the start and the end of the answer on one clock, and the end also stops the event loop
// that main waits in. Whatever else the exam asks for does nothing and reports itself as already
// finished.
class SilentMedia : public TForm1::ExamMedia {
public:
    explicit SilentMedia(QElapsedTimer *clock) : m_clock(clock) {}
    qint64 answerStartNs = -1;
    qint64 answerEndNs = -1;

    void StartAnswerRecording(const QString &) override { answerStartNs = m_clock->nsecsElapsed(); }
    void FinishAnswerRecording() override
    {
        // The stamp comes before quit(), so that leaving the event loop is not counted as drift.
        answerEndNs = m_clock->nsecsElapsed();
        QCoreApplication::quit();
    }
    void PlayCue(const QString &, bool) override {}
    void StartMelody() override {}
    void AbortAnswerRecording() override {}
    void ShowFinishPage() override {}
    qint64 OpenIntroduction(const QString &) override { return 0; }
    void PlayIntroduction() override {}
    qint64 IntroductionPosition() override { return 0; }
    bool IntroductionStopped() override { return true; }
    void CloseIntroduction() override {}
    qint64 PlayQuestion(const QString &) override { return 0; }
    bool QuestionStopped() override { return true; }
    void CloseQuestion() override {}
    // The exam reads its time from the clock that also makes the stamps, so both share one zero
    // point.
    qint64 NowMs() override { return m_clock->elapsed(); }

private:
    QElapsedTimer *m_clock;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("ORVIK_TICK_MS"); // the real tick
    QTemporaryDir scratch;
    // Set before the application and the form exist, so that nothing they do can read the old
    // values first.
    qputenv("ALLUSERSPROFILE", scratch.path().toUtf8());
    qputenv("ORVIK_REGISTRY_DIR", (scratch.path() + QStringLiteral("/registry")).toUtf8());
    OrvikApplication app(argc, argv);

    TForm1 form;
    QElapsedTimer clock;
    auto media = std::make_unique<SilentMedia>(&clock);
    // The form takes ownership below. This plain pointer stays usable for reading the stamps as
    // long as the form keeps the object.
    SilentMedia *silent = media.get();
    form.SetExamMedia(std::move(media));
    form.RecDir = scratch.path() + QStringLiteral("/");

    const int tickMs = ExamTickMs();
    // Written by hand, unlike the answer's ticks, which come from the phase table. It must match
    // the count-down that the form really runs, or both ideal times shift.
    const int countDownTicks = 6;
    const int answerTicks = FindTimedPhase(2)->ticks;
    std::printf("tick %d ms; count-down %d ticks, answer %d ticks (about %d s)\n", tickMs, countDownTicks,
                answerTicks, (countDownTicks + answerTicks) * tickMs / 1000);
    // Started right before the count-down, because the ideal times count from zero here.
    clock.start();
    form.StartCountDown(step::Task1Answer);
    app.exec();

    // With a tick of 1000 ms and 120 answer ticks, the answer should begin at 6000 ms and end at
    // 126000 ms.
    const double beginIdealMs = countDownTicks * double(tickMs);
    const double endIdealMs = (countDownTicks + answerTicks) * double(tickMs);
    const double beginMs = silent->answerStartNs / 1e6;
    const double endMs = silent->answerEndNs / 1e6;
    const double phaseMs = endMs - beginMs;
    const double phaseIdealMs = answerTicks * double(tickMs);
    // Ending early counts as much as ending late. At an ideal end of 126000 ms, the 0.05 % budget
    // allows just under 63 ms.
    const double cumulativePct = std::fabs(endMs - endIdealMs) / endIdealMs * 100.0;
    const double phasePct = std::fabs(phaseMs - phaseIdealMs) / phaseIdealMs * 100.0;
    std::printf("answer began at %.3f ms (ideal %.0f), ended at %.3f ms (ideal %.0f)\n", beginMs,
                beginIdealMs, endMs, endIdealMs);
    std::printf("answer phase %.3f ms (ideal %.0f): drift %.4f %%\n", phaseMs, phaseIdealMs, phasePct);
    std::printf("cumulative drift at the phase end: %.3f ms = %.4f %% (budget 0.05 %%): %s\n",
                endMs - endIdealMs, cumulativePct, cumulativePct < 0.05 ? "PASS" : "FAIL");
    // Only the cumulative drift decides the exit code; the drift of the answer phase alone is
    // printed for information.
    return cumulativePct < 0.05 ? 0 : 1;
}
