#include "ExamRun.h"

#include "Errors.h"

#include <limits>

namespace {
const QString kEndTask1Question = QStringLiteral("Do you want to end your answer and more to the next task?");
const QString kEndTask3Question = QStringLiteral("Do you want to end your answer and finish the examination?");
} // namespace

ExamRun::ExamRun()
{
    const int tick = ExamTickMs();
    m_countDown.setObjectName(QStringLiteral("Timer3"));
    m_phases.setObjectName(QStringLiteral("Timer4"));
    for (QTimer *timer : {&m_countDown, &m_phases}) {
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(tick);
    }
    QObject::connect(&m_countDown, &QTimer::timeout, &m_countDown, [this] { CountDownTick(); });
    QObject::connect(&m_phases, &QTimer::timeout, &m_phases, [this] { Tick(); });
}

bool ExamRun::RunUnderWay() const { return StartTest || TimersRunning(); }

void ExamRun::EndPhase()
{
    m_phases.stop();
    ++m_phaseSerial;
}

void ExamRun::Stop()
{
    m_countDown.stop();
    EndPhase();
}

void ExamRun::Start()
{
    NumTask = 1;
    m_view->ShowHeader(header::Task1, header::Prep13, header::Answer13);
    m_view->ShowHeaderTimes();
    m_soundFailureReported = false;
    StartCountDown(1);
}

void ExamRun::StartCountDown(int nextStep)
{
    m_phases.stop();
    NumTask = nextStep;
    m_countDownDigits = CountDownStart;
    m_view->ShowClock(page::CountDown, m_countDownDigits);
    m_view->ShowPage(page::CountDown);
    m_countDown.start();
}

void ExamRun::CountDownTick()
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
    m_countDown.stop();
    BeginStep();
}

void ExamRun::BeginStep()
{
    ++m_phaseSerial;
    if (NumTask == Task2Preparation().numTask) {
        m_view->ShowClockVisible(Task2Preparation().page, true);
        BeginPhase(Task2Preparation());
    } else if (const TimedPhase *phase = FindTimedPhase(NumTask)) {
        BeginPhase(*phase);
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
    ShowPhaseClock(StepDownClock(m_phaseClock));
    ShowPhaseGauge(m_gaugeValue + 1);
    return m_gaugeValue >= m_gaugeMaximum;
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
    if (phase.numTask == 1) {
        m_media->StartMelody(); // reads the setting "Music"; none for 0
        StartTest = true;
    }
    m_phases.start();
    if (!phase.answerFile.isEmpty())
        m_media->StartAnswerRecording(RecordFolder + phase.answerFile);
}

void ExamRun::Tick()
{
    if (NumTask >= Task2Preparation().numTask && NumTask <= Task2ClosingStep) {
        Task2Tick();
        return;
    }
    if (!FindTimedPhase(NumTask)) {
        m_phases.stop();
        return;
    }
    if (!AdvancePhaseClock())
        return;
    switch (NumTask) {
    case 1:
        EndPhase();
        StartCountDown(2);
        break;
    case 2: EndTask1Answer(); break;
    case 12:
        EndPhase();
        StartCountDown(13);
        break;
    case 13: EndTask3Answer(); break;
    default: break;
    }
}

void ExamRun::EndTask1Answer()
{
    // The phase ends first: finishing the recording may let other events run.
    EndPhase();
    m_media->FinishAnswerRecording();
    m_view->ShowHeader(header::Task2, header::Prep2, header::Answer2);
    StartCountDown(3);
}

void ExamRun::EndTask3Answer()
{
    EndPhase();
    m_media->ShowFinishPage();
}

void ExamRun::EndAnswer(int step)
{
    if (step != 2 && step != 13)
        return;
    if (NumTask != step || !m_phases.isActive())
        return;
    // The phase goes on while the question is open; Yes acts only on the phase that was asked about.
    const quint64 askedIn = m_phaseSerial;
    if (!m_view->ConfirmEndAnswer(step == 2 ? kEndTask1Question : kEndTask3Question) || askedIn != m_phaseSerial)
        return;
    if (step == 2)
        EndTask1Answer();
    else
        EndTask3Answer();
}

// ---- Task 2 ----

bool ExamRun::Task2StepOverdue()
{
    return m_media->NowMs() - m_task2StepStartMs >= m_task2FileMs + Task2EndGraceMs;
}

void ExamRun::Task2Tick()
{
    if (NumTask == Task2Preparation().numTask) {
        if (AdvancePhaseClock())
            StartTask2Introduction();
        return;
    }
    if (NumTask == 4) {
        const qint64 position = m_media->IntroductionPosition();
        ShowPhaseGauge(int(qBound(qint64(0), position, qint64(m_gaugeMaximum))));
        const bool overdue = Task2StepOverdue();
        if (!m_introPlaying || m_media->IntroductionStopped() || overdue)
            EndTask2Introduction();
        return;
    }
    if (NumTask == Task2ClosingStep) {
        const bool overdue = Task2StepOverdue();
        if ((m_questionOpen && m_media->QuestionStopped()) || overdue)
            EndTask2Closing();
        return;
    }

    // Question windows, steps 5 to 10.
    if (m_questionOpen && m_media->QuestionStopped()) {
        // The question has been played: the cue tells the student to answer. Its length is not
        // part of the window.
        m_phases.stop();
        m_questionOpen = false;
        m_media->CloseQuestion();
        m_media->PlayCue(cue::RecOn, true);
        m_phases.start();
    }
    if (AdvancePhaseClock())
        EndTask2Window();
}

void ExamRun::StartTask2Introduction()
{
    EndPhase();
    NumTask = 4;
    m_view->ShowTitle(header::Assistant);
    // The introduction's bar follows the player; the clock is hidden and ready for the next run.
    ShowPhaseGauge(0);
    m_view->ShowClockVisible(m_phasePage, false);
    ShowPhaseClock(Task2Preparation().clockStart);
    m_task2FileMs = 0;
    m_introPlaying = false;
    try {
        m_task2FileMs = m_media->OpenIntroduction(SoundFolder + Task2SoundFile(4));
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
    Recording = true;
    m_task2StepStartMs = m_media->NowMs();
    m_phases.start();
}

void ExamRun::EndTask2Introduction()
{
    m_media->CloseIntroduction(); // nothing was recorded: nothing is saved
    Recording = false;
    EndPhase();
    const TimedPhase &window = Task2Window();
    NumTask = window.numTask;
    m_view->ShowClockVisible(Task2Preparation().page, true);
    m_view->ShowHeader(Task2QuestionTitle(1), header::Prep2, header::Answer2);
    m_media->PlayCue(window.startCue, false);
    m_phasePage = window.page;
    m_gaugeMaximum = window.ticks;
    ShowPhaseGauge(0);
    ShowPhaseClock(window.clockStart);
    m_media->StartAnswerRecording(RecordFolder + window.answerFile);
    m_view->ShowPage(window.page);
    PlayTask2Sound(NumTask);
    m_questionOpen = true;
    m_phases.start();
}

void ExamRun::EndTask2Window()
{
    const TimedPhase &window = Task2Window();
    EndPhase();
    ++NumTask;
    if (NumTask <= Task2LastQuestionStep) {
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
    if (NumTask == Task2ClosingStep) {
        m_task2FileMs = length;
        m_task2StepStartMs = m_media->NowMs();
    }
    m_phases.start();
}

qint64 ExamRun::PlayTask2Sound(int numTask)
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
    m_media->FinishAnswerRecording(); // "Answer2.wav" is complete
    m_view->ShowHeader(header::Task3, header::Prep13, header::Answer13);
    StartCountDown(12);
}
