// The main window's sound: answer recording on Playback.MediaPlayer2, cue sounds, the space bar during a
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

// Sees every press of the space bar in the application at the widget that receives it first:
// the focus widget of its window, or the window itself. That holds also while the application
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
        // A key event travels up from the widget it was sent to (the window's focus widget, or
        // the window itself) to its parents. During a run it is taken at its first stop, so it
        // never travels on; outside a run the switch does nothing, wherever it is seen.
        const bool runUnderWay = m_form->Exam.RunUnderWay();
        if (event->type() == QEvent::KeyPress)
            m_form->Playback.SpaceBarDown();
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
        [this] { return Exam.StartTest; },
        [this] { return ui.PageControl1->currentIndex(); },
    };
    connect(Playback.Timer2, &QTimer::timeout, this, [this] { Playback.Timer2Timer(); });
    connect(Playback.MusicTimer, &QTimer::timeout, this, [this] { Playback.MusicTimerTimer(); });
    qApp->installEventFilter(new SpaceBarHook(this));
}

void TForm1::InitMusicPage()
{
    Playback.SetUpMusic(ui.TabSheet3);
    Playback.music.Memo1->setPlainText(kMusicText);
    QRadioButton *radios[4] = {Playback.music.RadioButton1, Playback.music.RadioButton2, Playback.music.RadioButton3, Playback.music.RadioButton4};
    for (int r = 1; r <= 4; ++r)
        connect(radios[r - 1], &QRadioButton::clicked, this, [this, r] { Playback.RadioButtonClick(r); });
    for (int r = 1; r <= 3; ++r) {
        connect(Playback.MelodyRows[r - 1].play, &QToolButton::clicked, this, [this, r] { Playback.MelodyPlayClick(r); });
        connect(Playback.MelodyRows[r - 1].stop, &QToolButton::clicked, this, [this, r] { Playback.MelodyStopClick(r); });
    }
    connect(Playback.music.Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Playback.music.Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

// ---- Cues ----

void TForm1::PlayCue(const QString &Name, bool Wait)
{
    audio::PlayCueFile(RootDir + QStringLiteral("Sound") + QDir::separator() + Name, Wait);
}
