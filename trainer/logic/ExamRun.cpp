/*
 * Carries an examination run from step to step with two timers, m_timer3 for the count-down and
 * m_timer4 for the phase after it. StartCountDown sets NumTask to the coming step, Timer3Timer
 * counts the digits to zero, BeginStep opens the phase, and Timer4Timer advances it until an
 * ending method starts the next count-down. Task 2 has a count-down only before its preparation;
 * the introduction, six question windows and closing words then follow one another through
 * Task2Tick. The view and the media object must be set before Start.
 */
#include "ExamRun.h"

#include "Errors.h"

#include <QScopeGuard>

#include <limits>

namespace {
const QString kEndTask1Question = QStringLiteral("Do you want to end your answer and more to the next task?");
const QString kEndTask3Question = QStringLiteral("Do you want to end your answer and finish the examination?");
} // namespace

ExamRun::ExamRun()
{
    const int tick = ExamTickMs();
    m_timer3.setObjectName(QStringLiteral("Timer3"));
    m_timer4.setObjectName(QStringLiteral("Timer4"));
    for (QTimer *timer : {&m_timer3, &m_timer4}) {
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(tick);
    }
    QObject::connect(&m_timer3, &QTimer::timeout, &m_timer3, [this] { Timer3Timer(); });
    QObject::connect(&m_timer4, &QTimer::timeout, &m_timer4, [this] { Timer4Timer(); });
}

bool ExamRun::RunUnderWay() const { return StartTest || TimersRunning(); }

// The serial rises when a phase ends and again in BeginStep, so a number noted during one phase
// does not match a later one. EndAnswer relies on this.
void ExamRun::EndPhase()
{
    m_timer4.stop();
    ++m_phaseSerial;
}

void ExamRun::Stop()
{
    m_timer3.stop();
    EndPhase();
}

void ExamRun::Start()
{
    NumTask = step::Task1Preparation;
    const auto [prep, answer] = HeaderTimes13(Time);
    m_view->ShowHeader(header::Task1, prep, answer);
    m_view->ShowHeaderTimes();
    m_view->ShowTimeMark(ExamTimeOptionOf(Time).mark);
    Facts.timePercent = ExamTimeOptionOf(Time).percent;
    m_soundFailureReported = false;
    // An earlier run may have left windows here; KeepFacts would store them with this one.
    Facts.task2WindowsMs.clear();
    KeepFacts();
    StartCountDown(step::Task1Preparation);
}

void ExamRun::KeepFacts()
{
    // Only the figures need them: a folder that cannot be written is reported by the recorder.
    if (!RecordFolder.isEmpty())
        feedback::WriteAnswerFacts(RecordFolder, Facts);
}

void ExamRun::StartCountDown(step::Step nextStep)
{
    // NumTask names the coming step while m_timer4 stands still, so a check on NumTask alone
    // cannot tell a count-down from the phase itself.
    m_timer4.stop();
    NumTask = nextStep;
    m_countDownDigits = CountDownStart;
    m_view->ShowClock(page::CountDown, m_countDownDigits);
    m_view->ShowPage(page::CountDown);
    m_timer3.start();
}

// From 05 the step begins on the sixth tick: five ticks show 04 to 00, and the next one finds 0.
// The cue goes out on the third tick, which finds 3 and then shows 02.
void ExamRun::Timer3Timer()
{
    const int s = CountDownValue(m_countDownDigits);
    if (s == 3) {
        const QString name = CountDownCue(NumTask);
        if (!name.isEmpty())
            m_media->PlayCue(name, false);
    }
    if (s > 0) {
        m_countDownDigits = CountDownNext(s);
        m_view->ShowClock(page::CountDown, m_countDownDigits);
        return;
    }
    m_timer3.stop();
    BeginStep();
}

void ExamRun::BeginStep()
{
    ++m_phaseSerial;
    // Tested first because FindTimedPhase does not return task 2 phases. The clock is made visible
    // since a run cancelled in the introduction leaves it hidden.
    if (NumTask == Task2Preparation().numTask) {
        m_view->ShowClockVisible(Task2Preparation().page, true);
        BeginPhase(Scaled(Task2Preparation()));
    } else if (const TimedPhase *phase = FindTimedPhase(NumTask)) {
        BeginPhase(Scaled(*phase));
    }
}

void ExamRun::ShowPhaseClock(const QString &text)
{
    m_phaseClock = text;
    m_view->ShowClock(m_phasePage, m_phaseClock);
}

void ExamRun::ShowPhaseGauge(int value)
{
    m_gaugeValue = value;
    m_view->ShowGauge(m_phasePage, m_gaugeValue, m_gaugeMaximum);
}

bool ExamRun::AdvancePhaseClock()
{
    // The standard clocks keep their own rule; the extended ones start above 01:59.
    ShowPhaseClock(Time == ExamTime::Normal ? StepDownClock(m_phaseClock) : StepDownLongClock(m_phaseClock));
    ShowPhaseGauge(m_gaugeValue + 1);
    // The gauge ends a phase, not the clock text. A standard answer of 120 ticks starts at 01:59,
    // skips 01:00 and shows 00:00 from tick 118, two ticks before the end.
    return m_gaugeValue >= m_gaugeMaximum;
}

void ExamRun::PlayTimeLeftCue()
{
    const QString name = TimeLeftCue(m_gaugeMaximum, m_gaugeMaximum - m_gaugeValue);
    if (!name.isEmpty())
        m_media->PlayCue(name, false);
}

void ExamRun::AnnounceTimeLeft()
{
    // The introduction and the closing words do not count the clock down, so there is no time left
    // to announce.
    if (!m_timer4.isActive() || m_phasePage < 0 || NumTask == step::Task2Introduction
        || NumTask == step::Task2Closing)
        return;
    m_media->PlayCue(cue::TimeAsked, false);
    m_view->AnnounceClock(m_phasePage);
}

void ExamRun::BeginPhase(const TimedPhase &phase)
{
    m_phasePage = phase.page;
    ShowPhaseClock(phase.clockStart);
    m_gaugeMaximum = phase.ticks;
    ShowPhaseGauge(0);
    m_view->ShowPage(phase.page);
    if (!phase.startCue.isEmpty())
        m_media->PlayCue(phase.startCue, false);
    if (phase.numTask == step::Task1Preparation) {
        m_media->StartMelody(); // reads the setting "Music"; none for 0
        StartTest = true;
    }
    m_timer4.start();
    // Folder and file name are joined as plain text, so RecordFolder has to end with a separator.
    if (!phase.answerFile.isEmpty())
        StartAnswerRecording(RecordFolder + phase.answerFile);
}

void ExamRun::Timer4Timer()
{
    if (NumTask >= step::Task2Preparation && NumTask <= step::Task2Closing) {
        Task2Tick();
        return;
    }
    if (!FindTimedPhase(NumTask)) {
        m_timer4.stop();
        return;
    }
    if (!AdvancePhaseClock()) {
        // TimeLeftCue sees only numbers; without this test a preparation of 90 ticks would sound
        // the 30 second cue as well.
        if (NumTask == step::Task1Answer || NumTask == step::Task3Answer)
            PlayTimeLeftCue();
        return;
    }
    switch (NumTask) {
    case step::Task1Preparation:
        EndPhase();
        StartCountDown(step::Task1Answer);
        break;
    case step::Task1Answer: EndTask1Answer(); break;
    case step::Task3Preparation:
        EndPhase();
        StartCountDown(step::Task3Answer);
        break;
    case step::Task3Answer: EndTask3Answer(); break;
    default: break;
    }
}

void ExamRun::EndTask1Answer()
{
    // The phase ends first: finishing the recording may let other events run.
    EndPhase();
    FinishAnswerRecording();
    const auto [prep, answer] = HeaderTimes2(Time);
    m_view->ShowHeader(header::Task2, prep, answer);
    StartCountDown(step::Task2Preparation);
}

void ExamRun::EndTask3Answer()
{
    EndPhase();
    StartTest = false;
    m_media->ShowFinishPage(); // it ends the recording (Finish)
}

void ExamRun::Finish()
{
    FinishAnswerRecording();
    EndPhase();
    StartTest = false;
}

void ExamRun::Cancel()
{
    // The timers stop first, so no tick can move the run on while the recording is being closed.
    Stop();
    AbortAnswerRecording();
    StartTest = false;
}

void ExamRun::StartAnswerRecording(const QString &fileName)
{
    Recording = true;
    try {
        m_media->StartAnswerRecording(fileName);
    } catch (...) {
        // A recording that did not start leaves nothing busy behind.
        Recording = false;
        throw;
    }
}

void ExamRun::FinishAnswerRecording()
{
    const auto clear = qScopeGuard([this] { Recording = false; });
    m_media->FinishAnswerRecording();
}

void ExamRun::AbortAnswerRecording()
{
    if (!Recording)
        return;
    const auto clear = qScopeGuard([this] { Recording = false; });
    m_media->AbortAnswerRecording();
}

void ExamRun::EndAnswer(step::Step step)
{
    if (step != step::Task1Answer && step != step::Task3Answer)
        return;
    // During the count-down to an answer NumTask already equals step, so the running m_timer4 is
    // what shows that the answer has begun.
    if (NumTask != step || !m_timer4.isActive())
        return;
    // The phase goes on while the question is open; Yes acts only on the phase that was asked about.
    const quint64 askedIn = m_phaseSerial;
    // The operands must stay in this order: the serial is compared after the dialog returns. If
    // the answer runs out while it is open, EndPhase has raised the serial and a late Yes is
    // ignored instead of ending the phase twice.
    if (!m_view->ConfirmEndAnswer(step == step::Task1Answer ? kEndTask1Question : kEndTask3Question)
        || askedIn != m_phaseSerial)
        return;
    if (step == step::Task1Answer)
        EndTask1Answer();
    else
        EndTask3Answer();
}

// ---- Task 2 ----

bool ExamRun::Task2StepOverdue()
{
    // A file of 30000 ms is overdue from 35000 ms after the step start; a length of 0, left by a
    // failed sound, leaves the 5000 ms of grace.
    return m_media->NowMs() - m_task2StepStartMs >= m_task2FileMs + Task2EndGraceMs;
}

void ExamRun::Task2Tick()
{
    if (NumTask == step::Task2Preparation) {
        if (AdvancePhaseClock())
            StartTask2Introduction();
        return;
    }
    if (NumTask == step::Task2Introduction) {
        const qint64 position = m_media->IntroductionPosition();
        // Here the gauge counts milliseconds of the file, not ticks, and the bound keeps a
        // position past the end within the maximum.
        ShowPhaseGauge(int(qBound(qint64(0), position, qint64(m_gaugeMaximum))));
        const bool overdue = Task2StepOverdue();
        if (!m_introPlaying || m_media->IntroductionStopped() || overdue)
            EndTask2Introduction();
        return;
    }
    if (NumTask == step::Task2Closing) {
        const bool overdue = Task2StepOverdue();
        if ((m_questionOpen && m_media->QuestionStopped()) || overdue)
            EndTask2Closing();
        return;
    }

    // Question windows, steps 5 to 10.
    if (m_questionOpen && m_media->QuestionStopped()) {
        // The question has been played: the cue tells the student to answer. Its length is not
        // part of the window.
        m_timer4.stop();
        // Cleared at once, so the following ticks of this window do not come back into this branch
        // and replay the cue.
        m_questionOpen = false;
        m_media->CloseQuestion();
        m_media->PlayCue(cue::RecOn, true);
        m_timer4.start();
        m_task2WindowStartMs = m_media->NowMs() - m_task2RecordStartMs;
    }
    // The window also counts while its question plays: a question that stops at about tick 15 of
    // 40 leaves about 25 to answer.
    if (AdvancePhaseClock())
        EndTask2Window();
    else
        PlayTimeLeftCue();
}

void ExamRun::StartTask2Introduction()
{
    EndPhase();
    NumTask = step::Task2Introduction;
    m_view->ShowTitle(header::Assistant);
    // The introduction's bar follows the player; the clock is hidden and ready for the next run.
    ShowPhaseGauge(0);
    m_view->ShowClockVisible(m_phasePage, false);
    ShowPhaseClock(Scaled(Task2Preparation()).clockStart);
    m_task2FileMs = 0;
    m_introPlaying = false;
    try {
        m_task2FileMs = m_media->OpenIntroduction(SoundFolder + Task2SoundFile(4));
        // The lower bound of 1 keeps the gauge from an empty range when the length is 0, and the
        // upper one keeps the cast to int from overflowing.
        m_gaugeMaximum = int(qBound(qint64(1), m_task2FileMs, qint64(std::numeric_limits<int>::max())));
        ShowPhaseGauge(m_gaugeValue);
        m_media->PlayIntroduction();
        m_introPlaying = true;
    } catch (const OrvikError &error) {
        // Without its introduction the step ends at its next tick; the run keeps its timing.
        ReportSoundFailure(error.message());
    }
    if (!m_introPlaying)
        m_media->CloseIntroduction();
    // Nothing is recorded yet, but AbortAnswerRecording skips the media object unless this is set,
    // and Cancel has to reach it during the introduction too.
    Recording = true;
    m_task2StepStartMs = m_media->NowMs();
    m_timer4.start();
}

void ExamRun::EndTask2Introduction()
{
    m_media->CloseIntroduction(); // nothing was recorded: nothing is saved
    Recording = false;
    EndPhase();
    const TimedPhase window = Scaled(Task2Window());
    NumTask = window.numTask;
    m_view->ShowClockVisible(Task2Preparation().page, true);
    const auto [prep, answer] = HeaderTimes2(Time);
    m_view->ShowHeader(Task2QuestionTitle(1), prep, answer);
    m_media->PlayCue(window.startCue, false);
    m_phasePage = window.page;
    m_gaugeMaximum = window.ticks;
    ShowPhaseGauge(0);
    ShowPhaseClock(window.clockStart);
    StartAnswerRecording(RecordFolder + window.answerFile);
    // Zero point for the window times; one recording runs through all six questions and the
    // closing words.
    m_task2RecordStartMs = m_media->NowMs();
    m_task2WindowStartMs = -1;
    Facts.task2WindowsMs.clear();
    m_view->ShowPage(window.page);
    PlayTask2Sound(NumTask);
    m_questionOpen = true;
    m_timer4.start();
}

void ExamRun::EndTask2Window()
{
    const TimedPhase window = Scaled(Task2Window());
    EndPhase();
    // The answer window just ended. It began when its question had been played; a question
    // that played to the window's end left no time to answer.
    if (NumTask >= step::Task2Question1 && NumTask <= step::Task2Question6) {
        const qint64 end = m_media->NowMs() - m_task2RecordStartMs;
        // A start of -1 means the question was still playing. The pair is then end, end, an
        // interval of no length, so the list still gets one entry per question.
        Facts.task2WindowsMs.emplace_back(m_task2WindowStartMs >= 0 ? m_task2WindowStartMs : end, end);
    }
    m_task2WindowStartMs = -1;
    NumTask = step::Step(NumTask + 1);
    if (NumTask <= step::Task2Question6) {
        m_media->PlayCue(window.startCue, false);
        m_view->ShowTitle(Task2QuestionTitle(NumTask - window.numTask + 1));
    } else {
        m_view->ShowTitle(header::Assistant);
    }
    ShowPhaseClock(window.clockStart);
    ShowPhaseGauge(0);
    m_questionOpen = false;
    const qint64 length = PlayTask2Sound(NumTask);
    m_questionOpen = true;
    if (NumTask == step::Task2Closing) {
        m_task2FileMs = length;
        m_task2StepStartMs = m_media->NowMs();
    }
    m_timer4.start();
}

qint64 ExamRun::PlayTask2Sound(step::Step numTask)
{
    try {
        return m_media->PlayQuestion(SoundFolder + Task2SoundFile(numTask));
    } catch (const OrvikError &error) {
        // The window keeps its length without the question (the closing words: their grace).
        ReportSoundFailure(error.message());
        m_media->CloseQuestion();
        return 0;
    }
}

void ExamRun::ReportSoundFailure(const QString &message)
{
    // Reported once per run, as Start resets the flag; otherwise each failing question would bring
    // the message again.
    if (m_soundFailureReported)
        return;
    m_soundFailureReported = true;
    m_view->ReportSoundFailure(message + QStringLiteral("\nЗвук задания 2 не может быть воспроизведён. "
                                                        "Экзамен продолжается: отвечайте по тексту задания."));
}

void ExamRun::EndTask2Closing()
{
    EndPhase();
    m_questionOpen = false;
    m_media->CloseQuestion();
    FinishAnswerRecording(); // "Answer2.wav" is complete
    // Each of steps 5 to 10 adds one window, so the facts are written again only with a full set.
    if (Facts.task2WindowsMs.size() == 6)
        KeepFacts();
    const auto [prep, answer] = HeaderTimes13(Time);
    m_view->ShowHeader(header::Task3, prep, answer);
    StartCountDown(step::Task3Preparation);
}
