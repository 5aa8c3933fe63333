// The timed examination run: "Start Test", the five-second count-downs (Timer3), the phases of
// tasks 1 and 3, and the task 2 dialogue with the electronic assistant (Timer4).
#include "Main.h"

#include "Catalogue.h"
#include "ExamClock.h"
#include "MediaPlayer.h"
#include "MessageBox.h"
#include "Paths.h"
#include "VariantContent.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <limits>
#include <optional>

namespace {

const QString kStartTitle = QStringLiteral("Start Test");

// The run on the real players of the main window.
class WindowExamMedia : public TForm1::ExamMedia {
public:
    explicit WindowExamMedia(TForm1 *form) : m_form(form) { m_clock.start(); }

    void StartAnswerRecording(const QString &fileName) override { m_form->StartAnswerRecording(fileName); }
    void FinishAnswerRecording() override { m_form->FinishAnswerRecording(); }
    void PlayCue(const QString &name, bool wait) override { m_form->PlayCue(name, wait); }
    void StartMelody() override { m_form->StartMelody(); }
    void ShowFinishPage() override { m_form->ShowFinishPage(); }

    qint64 OpenIntroduction(const QString &fileName) override
    {
        audio::MediaPlayer *player = recorder();
        player->Close();
        player->FileName = fileName;
        player->Open();
        return player->Length();
    }
    void PlayIntroduction() override
    {
        audio::MediaPlayer *player = recorder();
        player->Wait = false;
        player->Play();
    }
    qint64 IntroductionPosition() override { return recorder()->Position(); }
    bool IntroductionStopped() override { return recorder()->Mode() != audio::MediaMode::Playing; }
    void CloseIntroduction() override
    {
        recorder()->Close();
    }

    qint64 PlayQuestion(const QString &fileName) override
    {
        audio::MediaPlayer *player = questions();
        player->Close(); // a question still playing is cut off
        player->FileName = fileName;
        player->Open();
        const qint64 length = player->Length();
        player->Wait = false;
        player->Play();
        return length;
    }
    bool QuestionStopped() override { return questions()->Mode() != audio::MediaMode::Playing; }
    void CloseQuestion() override
    {
        questions()->Close();
    }

    qint64 NowMs() override { return m_clock.elapsed(); }

private:
    // The recorder, which also plays the introduction, and the question player.
    audio::MediaPlayer *recorder() { return m_form->MediaPlayer2; }
    audio::MediaPlayer *questions() { return m_form->MediaPlayer3; }

    TForm1 *m_form;
    QElapsedTimer m_clock;
};

void SetGauge(QProgressBar *gauge, int maximum)
{
    gauge->setMinimum(0);
    gauge->setMaximum(maximum);
    gauge->setValue(0);
}

} // namespace

void TForm1::InitExamPages()
{
    page3.setupUi(ui.TabSheet4);
    page10.setupUi(ui.TabSheet12);
    page11.setupUi(ui.TabSheet13);
    page12.setupUi(ui.TabSheet16);
    page13.setupUi(ui.T3RecFullPic);
    page14.setupUi(ui.TabSheet18);
    page16.setupUi(ui.TabSheet19);

    const int tick = ExamTickMs();
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setTimerType(Qt::PreciseTimer);
    Timer3->setInterval(tick);
    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setTimerType(Qt::PreciseTimer);
    Timer4->setInterval(tick);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    connect(Timer4, &QTimer::timeout, this, &TForm1::Timer4Timer);

    connect(page9.Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
    connect(page11.Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
    connect(page16.Button19, &QPushButton::clicked, this, &TForm1::Button19Click);
}

bool TForm1::RunUnderWay() const
{
    return StartTest || (Timer3 && Timer3->isActive()) || (Timer4 && Timer4->isActive());
}

void TForm1::SetExamMedia(std::unique_ptr<ExamMedia> media) { m_examMedia = std::move(media); }

TForm1::ExamMedia &TForm1::examMedia()
{
    if (!m_examMedia)
        m_examMedia = std::make_unique<WindowExamMedia>(this);
    return *m_examMedia;
}

void TForm1::StopExamTimers()
{
    Timer3->stop();
    Timer4->stop();
    ++m_phaseSerial;
}

void TForm1::SetHeader(const QString &title, const QString &prep, const QString &answer)
{
    ui.Label118->setText(title);
    ui.Label119->setText(prep);
    ui.Label120->setText(answer);
}

void TForm1::Button12Click()
{
    if (Timer3->isActive() || Timer4->isActive())
        return; // a run is already under way

    // 1. The selected variant: its archive, unpacked into the user's temporary folder, and its
    // texts. A run without them could not go through task 2: the start is refused and page 9 stays.
    const QString key = page0.ComboBox1->currentText();
    const std::optional<QString> stored = FindVariantArchive(CatalogueFile(), lstPack, key);
    if (!stored) {
        ShowMessageBox(this, kStartTitle,
                       QStringLiteral("Вариант «%1» не найден в каталоге вариантов. Выберите другой "
                                      "вариант на странице «Старт».")
                           .arg(key),
                       MsgIcon::Error);
        return;
    }
    const QString archive = DataDir() + StoredToNativePath(*stored);
    if (!QFileInfo(archive).isFile()) {
        ShowMessageBox(this, kStartTitle,
                       QStringLiteral("Файл варианта «%1» не найден:\n%2\nТестирование не может быть "
                                      "начато. Выберите другой вариант на странице «Старт» или "
                                      "установите этот вариант заново.")
                           .arg(key, QDir::toNativeSeparators(archive)),
                       MsgIcon::Error);
        return;
    }
    VariantContent content;
    try {
        tmp = UserTempFolder();
        content = LoadVariantContent(archive, tmp);
    } catch (const OrvikError &error) {
        ShowMessageBox(this, kStartTitle,
                       error.message() + QStringLiteral("\nТестирование не может быть начато."),
                       MsgIcon::Error);
        return;
    }
    page10.Task1WordingBox->setPlainText(content.Task1Wording);
    page11.Task1WordingBox->setPlainText(content.Task1Wording);
    page10.ReadingTextBox->setPlainText(content.ReadingText);
    page11.ReadingTextBox->setPlainText(content.ReadingText);
    page12.Task2WordingBox->setPlainText(content.Task2Wording);
    page13.Task2WordingBox->setPlainText(content.Task2Wording);
    page14.Task3WordingBox->setPlainText(content.Task3Wording);
    page16.Task3WordingBox->setPlainText(content.Task3Wording);
    // One step per box: appending line by line lays the box out again for every line.
    const QString plan = content.Task3Questions.join(QLatin1Char('\n'));
    page14.Task3PlanBox->setPlainText(plan);
    page16.Task3PlanBox->setPlainText(plan);

    // 2. The student's record folder. Without it nothing could be recorded: the start is refused.
    QString error;
    if (!CreateRecDir(&error)) {
        ShowMessageBox(this, kStartTitle,
                       error + QStringLiteral("\nТестирование не может быть начато."), MsgIcon::Error);
        return;
    }

    // 3. Step 1 and the task 1 header, then the count-down.
    NumTask = 1;
    SetHeader(header::Task1, header::Prep13, header::Answer13);
    ui.Image33->setVisible(true);
    ui.Label119->setVisible(true);
    ui.Label120->setVisible(true);
    m_soundFailureReported = false;
    ++m_runSerial;
    StartCountDown(1);
}

void TForm1::StartCountDown(int nextStep)
{
    Timer4->stop();
    NumTask = nextStep;
    page3.Label13->setText(CountDownStart);
    ui.PageControl1->setCurrentIndex(page::CountDown);
    Timer3->start();
}

void TForm1::StepDownClock(QLabel *clock) { clock->setText(::StepDownClock(clock->text())); }

void TForm1::Timer3Timer()
{
    const int s = CountDownValue(page3.Label13->text());
    if (s == 3) {
        const QString name = CountDownCue(NumTask);
        if (!name.isEmpty())
            examMedia().PlayCue(name, false);
    }
    if (s > 0) {
        page3.Label13->setText(CountDownNext(s));
        return;
    }
    Timer3->stop();
    BeginStep();
}

QLabel *TForm1::PhaseClock(int numTask) const
{
    switch (numTask) {
    case 1: return page10.Label36;
    case 2: return page11.Label38;
    case 12: return page14.Label79;
    case 13: return page16.Label89;
    default: return nullptr;
    }
}

QProgressBar *TForm1::PhaseGauge(int numTask) const
{
    switch (numTask) {
    case 1: return page10.Gauge2;
    case 2: return page11.Gauge4;
    case 12: return page14.Gauge11;
    case 13: return page16.Gauge13;
    default: return nullptr;
    }
}

void TForm1::BeginStep()
{
    ++m_phaseSerial;
    if (NumTask == 3)
        BeginTask2Preparation();
    else if (FindTimedPhase(NumTask))
        BeginTimedPhase(NumTask);
}

void TForm1::BeginTimedPhase(int numTask)
{
    const TimedPhase &phase = *FindTimedPhase(numTask);
    PhaseClock(numTask)->setText(phase.clockStart);
    SetGauge(PhaseGauge(numTask), phase.ticks);
    ui.PageControl1->setCurrentIndex(phase.page);
    if (!phase.startCue.isEmpty())
        examMedia().PlayCue(phase.startCue, false);
    if (numTask == 1) {
        examMedia().StartMelody(); // reads the setting "Music"; none for 0
        StartTest = true;
    }
    Timer4->start();
    if (!phase.answerFile.isEmpty())
        examMedia().StartAnswerRecording(RecDir + phase.answerFile);
}

void TForm1::Timer4Timer()
{
    if (NumTask >= 3 && NumTask <= Task2ClosingStep) {
        Task2Tick();
        return;
    }
    const TimedPhase *phase = FindTimedPhase(NumTask);
    if (!phase) {
        Timer4->stop();
        return;
    }
    StepDownClock(PhaseClock(NumTask));
    QProgressBar *gauge = PhaseGauge(NumTask);
    gauge->setValue(gauge->value() + 1);
    if (gauge->value() < gauge->maximum())
        return;
    switch (NumTask) {
    case 1:
        Timer4->stop();
        ++m_phaseSerial;
        StartCountDown(2);
        break;
    case 2: EndTask1Answer(); break;
    case 12:
        Timer4->stop();
        ++m_phaseSerial;
        StartCountDown(13);
        break;
    case 13: EndTask3Answer(); break;
    default: break;
    }
}

void TForm1::EndTask1Answer()
{
    // The timer stops first: finishing the recording may let other events run.
    Timer4->stop();
    ++m_phaseSerial;
    examMedia().FinishAnswerRecording();
    SetHeader(header::Task2, header::Prep2, header::Answer2);
    StartCountDown(3);
}

void TForm1::EndTask3Answer()
{
    Timer4->stop();
    ++m_phaseSerial;
    examMedia().ShowFinishPage();
}

bool TForm1::ConfirmEndAnswer(const QString &question)
{
    // The phase goes on while the question is open; Yes acts only on the phase that was asked about.
    const quint64 askedIn = m_phaseSerial;
    const MsgResult answer = ShowMessageBox(this, QStringLiteral("End Answer"), question,
                                            MsgIcon::Question, MsgButtons::YesNo);
    return answer == MsgResult::Yes && askedIn == m_phaseSerial;
}

void TForm1::Button13Click()
{
    if (NumTask != 2 || !Timer4->isActive())
        return;
    if (ConfirmEndAnswer(QStringLiteral("Do you want to end your answer and more to the next task?")))
        EndTask1Answer();
}

void TForm1::Button19Click()
{
    if (NumTask != 13 || !Timer4->isActive())
        return;
    if (ConfirmEndAnswer(QStringLiteral("Do you want to end your answer and finish the examination?")))
        EndTask3Answer();
}

// ---- Task 2 ----

void TForm1::BeginTask2Preparation()
{
    SetGauge(page12.Gauge8, Task2PrepTicks);
    page12.Label53->setText(QStringLiteral("00:20"));
    page12.Label53->setVisible(true);
    ui.PageControl1->setCurrentIndex(page::Task2Prep);
    examMedia().PlayCue(cue::Task2, false);
    Timer4->start();
}

void TForm1::Task2Tick()
{
    switch (NumTask) {
    case 3: {
        StepDownClock(page12.Label53);
        page12.Gauge8->setValue(page12.Gauge8->value() + 1);
        if (page12.Gauge8->value() >= Task2PrepTicks)
            StartTask2Introduction();
        return;
    }
    case 4: {
        const qint64 position = examMedia().IntroductionPosition();
        page12.Gauge8->setValue(int(qBound(qint64(0), position, qint64(page12.Gauge8->maximum()))));
        const bool overdue = examMedia().NowMs() - m_task2StepStartMs >= m_task2FileMs + Task2EndGraceMs;
        if (!m_introPlaying || examMedia().IntroductionStopped() || overdue)
            EndTask2Introduction();
        return;
    }
    case Task2ClosingStep: {
        const bool overdue = examMedia().NowMs() - m_task2StepStartMs >= m_task2FileMs + Task2EndGraceMs;
        if ((m_questionOpen && examMedia().QuestionStopped()) || overdue)
            EndTask2Closing();
        return;
    }
    default: break;
    }

    // Question windows, steps 5 to 10.
    if (m_questionOpen && examMedia().QuestionStopped()) {
        // The question has been played: the cue tells the student to answer. Its length is not
        // part of the window.
        Timer4->stop();
        m_questionOpen = false;
        examMedia().CloseQuestion();
        examMedia().PlayCue(cue::RecOn, true);
        Timer4->start();
    }
    StepDownClock(page13.Label117);
    page13.Gauge16->setValue(page13.Gauge16->value() + 1);
    if (page13.Gauge16->value() >= Task2WindowTicks)
        EndTask2Window();
}

void TForm1::StartTask2Introduction()
{
    Timer4->stop();
    ++m_phaseSerial;
    NumTask = 4;
    ui.Label118->setText(header::Assistant);
    page12.Gauge8->setValue(0);
    page12.Label53->setVisible(false);
    page12.Label53->setText(QStringLiteral("00:20"));
    m_task2FileMs = 0;
    m_introPlaying = false;
    try {
        m_task2FileMs = examMedia().OpenIntroduction(tmp + Task2SoundFile(4));
        page12.Gauge8->setMaximum(int(qBound(qint64(1), m_task2FileMs, qint64(std::numeric_limits<int>::max()))));
        examMedia().PlayIntroduction();
        m_introPlaying = true;
    } catch (const OrvikError &error) {
        // Without its introduction the step ends at its next tick; the run keeps its timing.
        ReportSoundFailure(error.message());
    }
    if (!m_introPlaying)
        examMedia().CloseIntroduction();
    Recording = true;
    m_task2StepStartMs = examMedia().NowMs();
    Timer4->start();
}

void TForm1::EndTask2Introduction()
{
    examMedia().CloseIntroduction(); // nothing was recorded: nothing is saved
    Recording = false;
    Timer4->stop();
    ++m_phaseSerial;
    NumTask = Task2FirstQuestionStep;
    page12.Label53->setVisible(true);
    SetHeader(Task2QuestionTitle(1), header::Prep2, header::Answer2);
    examMedia().PlayCue(cue::RecOn, false);
    SetGauge(page13.Gauge16, Task2WindowTicks);
    page13.Label117->setText(QStringLiteral("00:40"));
    examMedia().StartAnswerRecording(RecDir + QStringLiteral("Answer2.wav"));
    ui.PageControl1->setCurrentIndex(page::Task2Rec);
    PlayTask2Sound(NumTask);
    m_questionOpen = true;
    Timer4->start();
}

void TForm1::EndTask2Window()
{
    Timer4->stop();
    ++m_phaseSerial;
    ++NumTask;
    if (NumTask <= Task2LastQuestionStep) {
        examMedia().PlayCue(cue::RecOn, false);
        ui.Label118->setText(Task2QuestionTitle(NumTask - Task2FirstQuestionStep + 1));
    } else {
        ui.Label118->setText(header::Assistant);
    }
    page13.Label117->setText(QStringLiteral("00:40"));
    page13.Gauge16->setValue(0);
    m_questionOpen = false;
    const qint64 length = PlayTask2Sound(NumTask);
    m_questionOpen = true;
    if (NumTask == Task2ClosingStep) {
        m_task2FileMs = length;
        m_task2StepStartMs = examMedia().NowMs();
    }
    Timer4->start();
}

qint64 TForm1::PlayTask2Sound(int numTask)
{
    try {
        return examMedia().PlayQuestion(tmp + Task2SoundFile(numTask));
    } catch (const OrvikError &error) {
        // The window keeps its length without the question (the closing words: their grace).
        ReportSoundFailure(error.message());
        examMedia().CloseQuestion();
        return 0;
    }
}

void TForm1::ReportSoundFailure(const QString &message)
{
    if (m_soundFailureReported)
        return;
    m_soundFailureReported = true;
    // Shown once the current tick is over, so that the run's timers go on behind the box.
    QTimer::singleShot(0, this, [this, message] {
        ShowMessageBox(this, ApplicationTitle(),
                       message + QStringLiteral("\nЗвук задания 2 не может быть воспроизведён. "
                                                "Экзамен продолжается: отвечайте по тексту задания."),
                       MsgIcon::Warning);
    });
}

void TForm1::EndTask2Closing()
{
    Timer4->stop();
    ++m_phaseSerial;
    m_questionOpen = false;
    examMedia().CloseQuestion();
    examMedia().FinishAnswerRecording(); // "Answer2.wav" is complete
    SetHeader(header::Task3, header::Prep13, header::Answer13);
    StartCountDown(12);
}
