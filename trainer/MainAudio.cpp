// The main window's sound: answer recording on MediaPlayer2, cue sounds, the music page with
// its previews, the background melody of a run with the space bar, and the playback of the
// answers on the finish page, all on MediaPlayer1, watched by Timer2 and MusicTimer.
#include "Main.h"

#include "CuePlayer.h"
#include "MediaPlayer.h"
#include "MessageBox.h"
#include "Tolmira.h"
#include "WavFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScopeGuard>

namespace {

const QString kOptions = QStringLiteral("options");
constexpr int kPageTask2Rec = 13;
constexpr int kPageFinish = 15;

const QString kMusicText = QStringLiteral(
    "Фоновая мелодия будет звучать в процессе сдачи всего экзамена и поможет заглушить внешние \n"
    "посторонние звуки. ВАЖНО! В процессе сдачи экзамена Вы можете выключить или включить \n"
    "выбранную мелодию, нажав \"Пробел\" на клавиатуре.\n"
    "\n"
    "Прослушайте варианты фоновых мелодий, для этого нажимайте кнопки воспроизведения. Для \n"
    "установки выбранной мелодии нажмите кнопку с номером мелодии. Если вам не нужна \n"
    "мелодия, нажмите кнопку \"Без мелодии\".");

// Sees every press of the space bar in the application once (at the widget that has the
// focus). During a run the space bar toggles the melody and nothing else: the press and its
// release are taken, so that it never presses a button of the run (one that kept the focus after
// a mouse click) nor answers a confirmation box with its default button.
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
        // A key event travels up from the focus widget to its parents; act at its first stop.
        auto *widget = static_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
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

struct Row {
    QToolButton *play;
    QToolButton *stop;
    QSlider *slider;
};

void ResetRow(const Row &row)
{
    if (!row.stop || !row.slider)
        return;
    row.stop->setVisible(false);
    row.slider->setValue(0);
    row.slider->setEnabled(false);
}

bool IsRowFile(const QString &path)
{
    static const QStringList files = {QStringLiteral("Answer1.wav"), QStringLiteral("Answer2.wav"),
                                      QStringLiteral("Answer3.wav"), QStringLiteral("1.mp3"),
                                      QStringLiteral("2.mp3"), QStringLiteral("3.mp3")};
    return files.contains(QFileInfo(path).fileName());
}

// Stops and closes the player when it is open with a melody or an answer of the window (a
// failed open leaves it closed; the sound check dialog may have taken it over meanwhile).
void StopAndClose(audio::MediaPlayer *player)
{
    if (!player->isOpen() || !IsRowFile(player->OpenedFile()))
        return;
    player->Close();
}


Row MelodyRow(const Ui::Page2Music &page, int row)
{
    switch (row) {
    case 1: return {page.SpeedButton1, page.SpeedButton5, page.TrackBar3};
    case 2: return {page.SpeedButton2, page.SpeedButton6, page.TrackBar4};
    default: return {page.SpeedButton3, page.SpeedButton7, page.TrackBar5};
    }
}

// The finish page's controls are looked up by name on its tab page, where the form of that
// page was set up before InitAudioPages runs.
template <class T> T *FinishControl(const QWidget *finishPage, const QString &name)
{
    return finishPage ? finishPage->findChild<T *>(name) : nullptr;
}

Row AnswerRow(const QWidget *finishPage, int row)
{
    return {FinishControl<QToolButton>(finishPage, QStringLiteral("SpeedButton%1").arg(row + 7)),
            FinishControl<QToolButton>(finishPage, QStringLiteral("SpeedButton%1").arg(row + 11)),
            FinishControl<QSlider>(finishPage, QStringLiteral("TrackBar%1").arg(row + 5))};
}

QString MelodyFileName(int row) { return QStringLiteral("%1.mp3").arg(row); }
QString AnswerFileName(int row) { return QStringLiteral("Answer%1.wav").arg(row); }

} // namespace

void TForm1::InitAudioPages()
{
    page2.setupUi(ui.TabSheet3);
    page2.Memo1->setPlainText(kMusicText);

    MediaPlayer1 = new audio::MediaPlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    MediaPlayer2 = new audio::MediaPlayer(this);
    MediaPlayer2->setObjectName(QStringLiteral("MediaPlayer2"));
    MediaPlayer3 = new audio::MediaPlayer(this);
    MediaPlayer3->setObjectName(QStringLiteral("MediaPlayer3"));

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    MusicTimer = new QTimer(this);
    MusicTimer->setObjectName(QStringLiteral("MusicTimer"));
    MusicTimer->setInterval(500);
    connect(MusicTimer, &QTimer::timeout, this, &TForm1::MusicTimerTimer);

    QRadioButton *radios[4] = {page2.RadioButton1, page2.RadioButton2, page2.RadioButton3, page2.RadioButton4};
    for (int r = 1; r <= 4; ++r)
        connect(radios[r - 1], &QRadioButton::clicked, this, [this, r] { RadioButtonClick(r); });
    QToolButton *melodyPlay[3] = {page2.SpeedButton1, page2.SpeedButton2, page2.SpeedButton3};
    QToolButton *melodyStop[3] = {page2.SpeedButton5, page2.SpeedButton6, page2.SpeedButton7};
    for (int r = 1; r <= 3; ++r) {
        connect(melodyPlay[r - 1], &QToolButton::clicked, this, [this, r] { MelodyPlayClick(r); });
        connect(melodyStop[r - 1], &QToolButton::clicked, this, [this, r] { MelodyStopClick(r); });
        const Row answer = AnswerRow(ui.TabSheet20, r);
        if (answer.play)
            connect(answer.play, &QToolButton::clicked, this, [this, r] { AnswerPlayClick(r); });
        if (answer.stop)
            connect(answer.stop, &QToolButton::clicked, this, [this, r] { AnswerStopClick(r); });
    }
    connect(page2.Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(page2.Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

    qApp->installEventFilter(new SpaceBarHook(this));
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
    if (ui.PageControl1->currentIndex() == kPageTask2Rec && MediaPlayer3->Mode() == audio::MediaMode::Playing) {
        MediaPlayer3->Close();
    }
}

void TForm1::PlayCue(const QString &Name, bool Wait)
{
    audio::PlayCueFile(RootDir + QStringLiteral("Sound") + QDir::separator() + Name, Wait);
}

// ---- Music page ----

void TForm1::RadioButtonClick(int row)
{
    QRadioButton *radios[4] = {page2.RadioButton1, page2.RadioButton2, page2.RadioButton3, page2.RadioButton4};
    for (int r = 1; r <= 4; ++r)
        radios[r - 1]->setChecked(r == row);
}

QString TForm1::ChosenMelody() const
{
    if (page2.RadioButton1->isChecked())
        return QStringLiteral("1");
    if (page2.RadioButton2->isChecked())
        return QStringLiteral("2");
    if (page2.RadioButton3->isChecked())
        return QStringLiteral("3");
    return QStringLiteral("0");
}


// Opens `file` on MediaPlayer1 and starts it in `row`. A file that cannot be opened or played
// leaves the player closed, MusicPlay clear and the row reset, and raises the player's error.
static void StartRowPlayback(TForm1 *form, const Row &row, const QString &file)
{
    form->MusicPlay = true;
    try {
        form->MediaPlayer1->FileName = file;
        form->MediaPlayer1->Open();
        row.slider->setMaximum(int(qMin<qint64>(form->MediaPlayer1->Length(), INT_MAX)));
        row.slider->setValue(0);
        row.stop->setVisible(true);
        row.slider->setEnabled(true);
        form->MediaPlayer1->Play();
    } catch (...) {
        form->MusicPlay = false;
        form->MediaPlayer1->Close();
        ResetRow(row);
        throw;
    }
    form->Timer2->start();
}

// MediaPlayer1 records only for the sound check dialog. While it does, its recording is its own:
// a preview or an answer's playback is refused instead of taking the player over.
static bool RefusedDuringSoundCheck(TForm1 *form)
{
    if (form->MediaPlayer1->Mode() != audio::MediaMode::Recording)
        return false;
    ShowMessageBox(form, QStringLiteral("Проверка настроек звука"),
                   QStringLiteral("Идёт проверочная запись. Прослушать звук можно после её окончания."),
                   MsgIcon::Information);
    return true;
}

void TForm1::MelodyPlayClick(int row)
{
    if (RefusedDuringSoundCheck(this))
        return;
    // No monitor tick may look at the player while it opens the next file.
    Timer2->stop();
    if (MusicPlay) {
        StopAndClose(MediaPlayer1);
        for (int r = 1; r <= 3; ++r)
            if (r != row)
                ResetRow(MelodyRow(page2, r));
    }
    StartRowPlayback(this, MelodyRow(page2, row), RootDir + QStringLiteral("Music") + QDir::separator() + MelodyFileName(row));
}

void TForm1::MelodyStopClick(int row)
{
    Timer2->stop();
    MusicPlay = false;
    StopAndClose(MediaPlayer1);
    ResetRow(MelodyRow(page2, row));
}

void TForm1::StopMelodyPreview()
{
    if (!MusicPlay)
        return;
    Timer2->stop();
    StopAndClose(MediaPlayer1);
    for (int r = 1; r <= 3; ++r)
        ResetRow(MelodyRow(page2, r));
    MusicPlay = false;
}

// ---- Finish page ----

void TForm1::AnswerPlayClick(int row)
{
    if (!AnswerRow(ui.TabSheet20, row).play || RefusedDuringSoundCheck(this))
        return;
    Timer2->stop();
    if (MusicPlay)
        StopAndClose(MediaPlayer1);
    for (int r = 1; r <= 3; ++r)
        if (r != row)
            ResetRow(AnswerRow(ui.TabSheet20, r));
    AnswerRow(ui.TabSheet20, row).stop->setVisible(false);
    StartRowPlayback(this, AnswerRow(ui.TabSheet20, row), RecDir + AnswerFileName(row));
}

void TForm1::AnswerStopClick(int row)
{
    Timer2->stop();
    MusicPlay = false;
    StopAndClose(MediaPlayer1);
    ResetRow(AnswerRow(ui.TabSheet20, row));
}

void TForm1::StopAnswerPlayback()
{
    if (MusicPlay) {
        Timer2->stop();
        StopAndClose(MediaPlayer1);
        MusicPlay = false;
    }
    for (int r = 1; r <= 3; ++r)
        ResetRow(AnswerRow(ui.TabSheet20, r));
}

// ---- Playback monitor and melody ----

void TForm1::Timer2Timer()
{
    Timer2->stop();
    const QString playing = QFileInfo(MediaPlayer1->OpenedFile().isEmpty() ? MediaPlayer1->FileName
                                                                           : MediaPlayer1->OpenedFile())
                                .fileName();
    struct Watched {
        QString file;
        Row row;
        void (TForm1::*stop)(int);
        int number;
    };
    const Watched rows[6] = {
        {AnswerFileName(1), AnswerRow(ui.TabSheet20, 1), &TForm1::AnswerStopClick, 1},
        {AnswerFileName(2), AnswerRow(ui.TabSheet20, 2), &TForm1::AnswerStopClick, 2},
        {AnswerFileName(3), AnswerRow(ui.TabSheet20, 3), &TForm1::AnswerStopClick, 3},
        {MelodyFileName(1), MelodyRow(page2, 1), &TForm1::MelodyStopClick, 1},
        {MelodyFileName(2), MelodyRow(page2, 2), &TForm1::MelodyStopClick, 2},
        {MelodyFileName(3), MelodyRow(page2, 3), &TForm1::MelodyStopClick, 3},
    };
    for (const Watched &w : rows) {
        if (playing != w.file || !w.row.slider)
            continue;
        const qint64 length = MediaPlayer1->Length();
        const qint64 position = MediaPlayer1->Position();
        if (MediaPlayer1->isOpen() && position < length) {
            if (position < w.row.slider->value()) {
                // The slider was dragged forward: playback follows it.
                MediaPlayer1->SetPosition(w.row.slider->value());
                MediaPlayer1->Play();
            }
            w.row.slider->setValue(int(MediaPlayer1->Position()));
            Timer2->start();
        } else {
            (this->*w.stop)(w.number);
        }
        return;
    }
    // The sound check dialog took the player over: nothing of the window plays any more.
    MusicPlay = false;
    for (int r = 1; r <= 3; ++r) {
        ResetRow(MelodyRow(page2, r));
        ResetRow(AnswerRow(ui.TabSheet20, r));
    }
}

void TForm1::StartMelody()
{
    const int music = IniReadInteger(SettingsFile(), kOptions, QStringLiteral("Music"), 0);
    if (music == 0)
        return;
    try {
        MediaPlayer1->FileName = RootDir + QStringLiteral("Music") + QDir::separator() + QString::number(music)
            + QStringLiteral(".mp3");
        MediaPlayer1->Open();
        MediaPlayer1->Play();
    } catch (const OrvikError &e) {
        // The run goes on without its melody.
        MediaPlayer1->Close();
        ShowErrorBox(e.message());
        return;
    }
    MusicTimer->start();
    MusicPlay = true;
}

void TForm1::MusicTimerTimer()
{
    if (!MediaPlayer1->isOpen() || !IsRowFile(MediaPlayer1->OpenedFile())
        || MediaPlayer1->Position() != MediaPlayer1->Length())
        return;
    MediaPlayer1->Stop();
    if (ui.PageControl1->currentIndex() != kPageFinish) {
        MediaPlayer1->Rewind();
        MediaPlayer1->Play();
    }
}

void TForm1::SpaceBarDown()
{
    if (!StartTest || page2.RadioButton4->isChecked())
        return;
    if (MusicPlay) {
        MusicTimer->stop();
        StopAndClose(MediaPlayer1);
        MusicPlay = false;
        return;
    }
    // The melody file is still the player's file name.
    if (!MediaPlayer1->FileName.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive))
        return;
    MediaPlayer1->Open();
    MediaPlayer1->Play();
    MusicPlay = true;
    MusicTimer->start();
}

void TForm1::StopMelody()
{
    MusicTimer->stop();
    if (!page2.RadioButton4->isChecked() && MusicPlay) {
        StopAndClose(MediaPlayer1);
        MusicPlay = false;
    }
}
