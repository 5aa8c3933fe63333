// The main window's sound: answer recording on MediaPlayer2, cue sounds, the space bar during a
// run, and the window's side of the playback rows (PlaybackPages): their connections and the
// handlers under their window names.
#include "Main.h"

#include "CuePlayer.h"
#include "MediaPlayer.h"
#include "MessageBox.h"
#include "Pages.h"
#include "Tolmira.h"
#include "WavFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScopeGuard>

namespace {


const QString kMusicText = QStringLiteral(
    "Фоновая мелодия будет звучать в процессе сдачи всего экзамена и поможет заглушить внешние \n"
    "посторонние звуки. ВАЖНО! В процессе сдачи экзамена Вы можете выключить или включить \n"
    "выбранную мелодию, нажав \"Пробел\" на клавиатуре.\n"
    "\n"
    "Прослушайте варианты фоновых мелодий, для этого нажимайте кнопки воспроизведения. Для \n"
    "установки выбранной мелодии нажмите кнопку с номером мелодии. Если вам не нужна \n"
    "мелодия, нажмите кнопку \"Без мелодии\".");

// Sees every press of the space bar in the application once, at its first stop: the focus
// widget of the window that receives it (or that window). That holds also while the application
// is not active, as on a display without a window manager after a box has closed. During a run
// the space bar toggles the melody and nothing else: the press and its release are taken, so
// that it never presses a button of the run (one that kept the focus after a mouse click) nor
// answers a confirmation box with its default button.
class SpaceBarHook : public QObject {
public:
    explicit SpaceBarHook(TForm1 *form) : QObject(form), m_form(form) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            || !watched->isWidgetType())
            return false;
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Space)
            return false;
        // A key event travels up from its window's focus widget to its parents; act at its
        // first stop.
        auto *widget = static_cast<QWidget *>(watched);
        QWidget *focus = widget->window()->focusWidget();
        if (focus ? widget != focus : !widget->isWindow())
            return false;
        const bool runUnderWay = m_form->RunUnderWay();
        if (event->type() == QEvent::KeyPress)
            m_form->SpaceBarDown();
        return runUnderWay;
    }

private:
    TForm1 *m_form;
};

} // namespace

void TForm1::InitAudioPages()
{
    Playback.SetUp(this);
    Playback.context = {
        [this] { return RootDir; },
        [this] { return RecDir; },
        [this] { return SettingsFile(); },
        [this] { return StartTest; },
        [this] { return ui.PageControl1->currentIndex(); },
    };
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(MusicTimer, &QTimer::timeout, this, &TForm1::MusicTimerTimer);
    qApp->installEventFilter(new SpaceBarHook(this));
}

void TForm1::InitMusicPage()
{
    Playback.SetUpMusic(ui.TabSheet3);
    page2.Memo1->setPlainText(kMusicText);
    QRadioButton *radios[4] = {page2.RadioButton1, page2.RadioButton2, page2.RadioButton3, page2.RadioButton4};
    for (int r = 1; r <= 4; ++r)
        connect(radios[r - 1], &QRadioButton::clicked, this, [this, r] { RadioButtonClick(r); });
    for (int r = 1; r <= 3; ++r) {
        connect(Playback.MelodyRows[r - 1].play, &QToolButton::clicked, this, [this, r] { MelodyPlayClick(r); });
        connect(Playback.MelodyRows[r - 1].stop, &QToolButton::clicked, this, [this, r] { MelodyStopClick(r); });
    }
    connect(page2.Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(page2.Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

// ---- Recording and cues ----

bool TForm1::CreateNewWave(const QString &NewFileName)
{
    if (QFileInfo::exists(NewFileName))
        QFile::remove(NewFileName);
    MediaPlayer2->Close();
    return audio::WriteAnswerStart(NewFileName);
}

void TForm1::StartAnswerRecording(const QString &FileName)
{
    CreateNewWave(FileName);
    Recording = true;
    try {
        MediaPlayer2->FileName = FileName;
        MediaPlayer2->Open();
        MediaPlayer2->Wait = false;
        MediaPlayer2->StartRecording();
    } catch (...) {
        // A recording that did not start leaves nothing busy behind.
        Recording = false;
        MediaPlayer2->Close();
        throw;
    }
}

void TForm1::FinishAnswerRecording()
{
    const auto clear = qScopeGuard([this] { Recording = false; });
    if (!MediaPlayer2->isOpen())
        return;
    try {
        MediaPlayer2->Stop();
        MediaPlayer2->Save();
    } catch (...) {
        MediaPlayer2->Close();
        throw;
    }
    MediaPlayer2->Close();
}

void TForm1::AbortAnswerRecording()
{
    if (!Recording)
        return;
    if (MediaPlayer2->Mode() == audio::MediaMode::Recording)
        FinishAnswerRecording();
    if (ui.PageControl1->currentIndex() == page::Task2Rec && MediaPlayer3->Mode() == audio::MediaMode::Playing) {
        MediaPlayer3->Close();
    }
}

void TForm1::PlayCue(const QString &Name, bool Wait)
{
    audio::PlayCueFile(RootDir + QStringLiteral("Sound") + QDir::separator() + Name, Wait);
}

// ---- Playback rows ----

void TForm1::RadioButtonClick(int row) { Playback.RadioButtonClick(row); }
QString TForm1::ChosenMelody() const { return Playback.ChosenMelody(); }
void TForm1::MelodyPlayClick(int row) { Playback.MelodyPlayClick(row); }
void TForm1::MelodyStopClick(int row) { Playback.MelodyStopClick(row); }
void TForm1::StopMelodyPreview() { Playback.StopMelodyPreview(); }
void TForm1::AnswerPlayClick(int row) { Playback.AnswerPlayClick(row); }
void TForm1::AnswerStopClick(int row) { Playback.AnswerStopClick(row); }
void TForm1::StopAnswerPlayback() { Playback.StopAnswerPlayback(); }
void TForm1::Timer2Timer() { Playback.Timer2Timer(); }
void TForm1::StartMelody() { Playback.StartMelody(); }
void TForm1::StopMelody() { Playback.StopMelody(); }
void TForm1::MusicTimerTimer() { Playback.MusicTimerTimer(); }
void TForm1::SpaceBarDown() { Playback.SpaceBarDown(); }
