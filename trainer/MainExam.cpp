// The examination run on the main window: "Start Test" (the variant and the record folder), the
// real players as the media of ExamRun, and the handlers of the timers and of "End Answer", which
// hand over to it.
#include "Main.h"

#include "Catalogue.h"
#include "ExamClock.h"
#include "MediaPlayer.h"
#include "MessageBox.h"
#include "Paths.h"
#include "SettingsKeys.h"
#include "Tolmira.h"
#include "VariantContent.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QShortcut>

#include <limits>
#include <optional>

namespace {

const QString kStartTitle = QStringLiteral("Start Test");

// The run on the real players of the main window.
class WindowExamMedia : public TForm1::ExamMedia {
public:
    explicit WindowExamMedia(TForm1 *form) : m_form(form) { m_clock.start(); }

    // The recorder: a new answer file on Playback.MediaPlayer2, recorded until it is saved.
    void StartAnswerRecording(const QString &fileName) override
    {
        audio::MediaPlayer *player = recorder();
        CreateNewWave(*player, fileName);
        try {
            player->FileName = fileName;
            player->Open();
            player->Wait = false;
            player->StartRecording();
        } catch (...) {
            player->Close();
            throw;
        }
    }
    void FinishAnswerRecording() override
    {
        audio::MediaPlayer *player = recorder();
        if (!player->isOpen())
            return;
        const auto close = qScopeGuard([player] { player->Close(); });
        player->Stop();
        player->Save();
    }
    void AbortAnswerRecording() override
    {
        if (recorder()->Mode() == audio::MediaMode::Recording)
            FinishAnswerRecording();
        if (m_form->ui.PageControl1->currentIndex() == page::Task2Rec
            && questions()->Mode() == audio::MediaMode::Playing)
            questions()->Close();
    }
    void PlayCue(const QString &name, bool wait) override { m_form->PlayCue(name, wait); }
    void StartMelody() override { m_form->Playback.StartMelody(); }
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
    audio::MediaPlayer *recorder() { return m_form->Playback.MediaPlayer2; }
    audio::MediaPlayer *questions() { return m_form->Playback.MediaPlayer3; }

    TForm1 *m_form;
    QElapsedTimer m_clock;
};

} // namespace

void TForm1::InitExamPages()
{
    // The run's pages themselves are set up with the other hidden pages (SetUpHiddenPages).
    Exam.SetView(&RunPages);
    Exam.SetMedia(std::make_unique<WindowExamMedia>(this));
    connect(Playback.MediaPlayer2, &audio::MediaPlayer::RecordingFailed, this, &TForm1::AnswerRecordingFailed);
    // F2: the time left of the running phase (a cue, and its clock read out).
    auto *timeLeft = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(timeLeft, &QShortcut::activated, this, [this] { Exam.AnnounceTimeLeft(); });
}

void TForm1::AnswerRecordingFailed(const QString &why, bool diskFull)
{
    // The recorder has stopped and kept what it recorded; the run goes on (its next answers may
    // record again once there is space), and a cancel of this run keeps the folder.
    m_keepRunFolder = true;
    ShowMessageBox(this, ApplicationTitle(),
                   QStringLiteral("Запись ответа остановлена. %1.\nЗаписанная часть ответа сохранена.%2")
                       .arg(why, diskFull ? QStringLiteral("\nЭкзамен продолжается. Освободите место на диске, "
                                                           "чтобы записались следующие ответы.")
                                          : QStringLiteral("\nЭкзамен продолжается.")),
                   MsgIcon::Warning);
}

void TForm1::InitExamTimeChoice()
{
    QComboBox *box = page4.ComboBoxExamTime;
    for (const ExamTimeOption &option : ExamTimeOptions())
        box->addItem(option.caption, option.percent);
    connect(box, &QComboBox::activated, this, [this, box] {
        IniWriteString(SettingsFile(), settings::Options, settings::ExamTime, box->currentData().toString());
    });
}

ExamTime TForm1::StoredExamTime() const
{
    return ExamTimeFromPercent(IniReadInteger(SettingsFile(), settings::Options, settings::ExamTime,
                                              ExamTimeOptionOf(ExamTime::Normal).percent));
}

void TForm1::ShowStoredExamTime()
{
    QComboBox *box = page4.ComboBoxExamTime;
    box->setCurrentIndex(qMax(0, box->findData(ExamTimeOptionOf(StoredExamTime()).percent)));
}

void TForm1::SetExamMedia(std::unique_ptr<ExamMedia> media)
{
    Exam.SetMedia(media ? std::move(media) : std::make_unique<WindowExamMedia>(this));
}

void TForm1::Button12Click()
{
    if (Exam.TimersRunning())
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
    RunPages.page10.Task1WordingBox->setPlainText(content.Task1Wording);
    RunPages.page11.Task1WordingBox->setPlainText(content.Task1Wording);
    RunPages.page10.ReadingTextBox->setPlainText(content.ReadingText);
    RunPages.page11.ReadingTextBox->setPlainText(content.ReadingText);
    RunPages.page12.Task2WordingBox->setPlainText(content.Task2Wording);
    RunPages.page13.Task2WordingBox->setPlainText(content.Task2Wording);
    RunPages.page14.Task3WordingBox->setPlainText(content.Task3Wording);
    RunPages.page16.Task3WordingBox->setPlainText(content.Task3Wording);
    // One step per box: appending line by line lays the box out again for every line.
    const QString plan = content.Task3Questions.join(QLatin1Char('\n'));
    RunPages.page14.Task3PlanBox->setPlainText(plan);
    RunPages.page16.Task3PlanBox->setPlainText(plan);

    // 2. The student's record folder. Without it nothing could be recorded: the start is refused.
    QString error;
    if (!CreateRecDir(&error)) {
        ShowMessageBox(this, kStartTitle,
                       error + QStringLiteral("\nТестирование не может быть начато."), MsgIcon::Error);
        return;
    }

    // 3. Step 1 and the task 1 header, then the count-down.
    ++m_runSerial;
    m_keepRunFolder = false;
    Exam.RecordFolder = RecDir;
    Exam.SoundFolder = tmp;
    Exam.Facts = {key, content.ReadingText, {}};
    Exam.Time = StoredExamTime();
    Exam.Start();
}

void TForm1::Button13Click() { Exam.EndAnswer(step::Task1Answer); }

void TForm1::Button19Click() { Exam.EndAnswer(step::Task3Answer); }

void TForm1::StartCountDown(step::Step nextStep)
{
    Exam.RecordFolder = RecDir;
    Exam.SoundFolder = tmp;
    Exam.StartCountDown(nextStep);
}
