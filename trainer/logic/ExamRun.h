#pragma once
// The timed examination run without widgets: the step (NumTask), the five-second count-downs,
// the phases of tasks 1 and 3 and the task 2 dialogue, tick by tick. It drives the players
// through ExamMedia and shows its state through ExamView.
#include "AnswerFacts.h"
#include "ExamClock.h"
#include "ExamMedia.h"

#include <QString>
#include <QTimer>

#include <memory>

// What the run shows. Pages are the main window's page indices; a page's clock is its "mm:ss"
// label (the count-down page: its digits), its gauge the bar under it.
class ExamView {
public:
    virtual ~ExamView() = default;
    virtual void ShowPage(int page) = 0;
    // The header band: title, preparation and answer times.
    virtual void ShowHeader(const QString &title, const QString &prep, const QString &answer) = 0;
    virtual void ShowTitle(const QString &title) = 0;
    // The clock picture and the two times of the header band appear (a run begins).
    virtual void ShowHeaderTimes() = 0;
    virtual void ShowClock(int page, const QString &text) = 0;
    virtual void ShowClockVisible(int page, bool visible) = 0;
    virtual void ShowGauge(int page, int value, int maximum) = 0;
    // The run's time in the header band: `mark` shown during the run, nothing when empty.
    virtual void ShowTimeMark(const QString &mark) = 0;
    // The student asked for the time left: the page's clock tells it to assistive technology.
    virtual void AnnounceClock(int page) = 0;
    // Asks whether the answer should end now; true for Yes. The run goes on while it asks.
    virtual bool ConfirmEndAnswer(const QString &question) = 0;
    // A sound of task 2 cannot be played (once a run); shown after the current tick so that the
    // run's timers go on behind it.
    virtual void ReportSoundFailure(const QString &text) = 0;
};

class ExamRun {
public:
    ExamRun();
    ExamRun(const ExamRun &) = delete;
    ExamRun &operator=(const ExamRun &) = delete;

    void SetView(ExamView *view) { m_view = view; }
    void SetMedia(std::unique_ptr<ExamMedia> media) { m_media = std::move(media); }
    ExamMedia &Media() { return *m_media; }

    // The student's record folder and the folder of the variant's sounds, each ending with a
    // separator.
    QString RecordFolder;
    QString SoundFolder;

    // Kept beside the answers (Answers.json) at the start, with the variant's name and task 1
    // text set by "Start Test"; the run adds the task 2 answer windows when Answer2.wav is
    // complete.
    feedback::AnswerFacts Facts;

    // How long the phases last; set before Start and kept for the whole run.
    ExamTime Time = ExamTime::Normal;

    // The run's state. Only the run writes it; the window and the tests read it.
    step::Step NumTask = step::None; // the step of the run (kept during the count-down before it)
    bool StartTest = false; // from the beginning of step 1 to the finish page (or a cancel)
    bool Recording = false; // an answer is recorded (or the task 2 introduction plays)

    // Count-down (one tick a second, ORVIK_TICK_MS in tests) and phases; they never run together.
    QTimer &Timer3() { return m_timer3; }
    QTimer &Timer4() { return m_timer4; }
    // From "Start Test" to the finish page (or a cancel): a count-down or a phase is running.
    bool RunUnderWay() const;
    bool TimersRunning() const { return m_timer3.isActive() || m_timer4.isActive(); }

    // Step 1 and the task 1 header, then the count-down.
    void Start();
    // NumTask := nextStep, "05" on the count-down page, that page, the count-down on.
    void StartCountDown(step::Step nextStep);
    void Timer3Timer(); // one count-down tick
    void Timer4Timer(); // one phase tick, by NumTask
    // "End Answer" on the answer page of step 2 or 13: asks, and on Yes ends the answer, unless
    // its phase has ended meanwhile.
    void EndAnswer(step::Step step);
    // The student asks for the time left (F2): a cue, and the clock of the running phase tells
    // it to assistive technology. Nothing outside a phase.
    void AnnounceTimeLeft();
    // Ends the running phase: its timer stops and a confirmation asked during it is void.
    void EndPhase();
    // Stops both timers (a cancelled run must not go on).
    void Stop();
    // The finish page is reached: the recording ends, the phase stops, the run is over.
    void Finish();
    // A run cancelled by the student: the timers stop, an answer being recorded is kept as far
    // as it got, the run is over.
    void Cancel();

    // The recorder of the answers, with the flag Recording.
    void StartAnswerRecording(const QString &fileName);
    void FinishAnswerRecording();
    void AbortAnswerRecording();

private:
    void BeginStep(); // end of a count-down: the step NumTask begins
    void BeginPhase(const TimedPhase &phase);
    TimedPhase Scaled(const TimedPhase &phase) const { return ScaledPhase(phase, Time); }
    void PlayTimeLeftCue(); // in an answer phase, 30 and 10 ticks before its end
    void ShowPhaseClock(const QString &text);
    void ShowPhaseGauge(int value);
    bool AdvancePhaseClock(); // one tick off the clock and onto the gauge; true when it is full
    void EndTask1Answer();    // end of step 2, by time-out or "End Answer"
    void EndTask3Answer();    // end of step 13, by time-out or "End Answer"
    void Task2Tick();
    void StartTask2Introduction();
    void EndTask2Introduction();
    void EndTask2Window();
    void EndTask2Closing();
    // Plays the task 2 sound of `numTask` on the question player; its length in ms, 0 when it
    // could not be opened (reported once per run).
    qint64 PlayTask2Sound(step::Step numTask);
    void ReportSoundFailure(const QString &message);
    bool Task2StepOverdue();

    ExamView *m_view = nullptr;
    std::unique_ptr<ExamMedia> m_media;
    QTimer m_timer3;
    QTimer m_timer4;
    QString m_countDownDigits;
    int m_phasePage = -1;          // page whose clock and gauge the running phase counts on
    QString m_phaseClock;
    int m_gaugeValue = 0;
    int m_gaugeMaximum = 0;
    quint64 m_phaseSerial = 0;     // changes whenever a phase begins or ends
    bool m_soundFailureReported = false; // a sound of this run could not be played
    bool m_introPlaying = false;   // step 4 plays its introduction (it could be opened)
    bool m_questionOpen = false;   // the question player holds a question that is still playing
    qint64 m_task2StepStartMs = 0; // start of step 4 or 11
    qint64 m_task2FileMs = 0;      // length of the file of step 4 or 11
    qint64 m_task2RecordStartMs = 0; // the recorder started Answer2.wav
    qint64 m_task2WindowStartMs = -1; // the running answer window began (from the recording's start)
    void KeepFacts();
};
