#include "PlaybackPages.h"

#include "MediaPlayer.h"
#include "MessageBox.h"
#include "Pages.h"
#include "Tolmira.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <climits>

namespace {

const QString kOptions = QStringLiteral("options");

using Row = PlaybackPages::Row;

void ResetRow(const Row &row)
{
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

QString MelodyFileName(int row) { return QStringLiteral("%1.mp3").arg(row); }
QString AnswerFileName(int row) { return QStringLiteral("Answer%1.wav").arg(row); }

} // namespace

void PlaybackPages::SetUp(QWidget *window)
{
    m_window = window;
    MediaPlayer1 = new audio::MediaPlayer(window);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    MediaPlayer2 = new audio::MediaPlayer(window);
    MediaPlayer2->setObjectName(QStringLiteral("MediaPlayer2"));
    MediaPlayer3 = new audio::MediaPlayer(window);
    MediaPlayer3->setObjectName(QStringLiteral("MediaPlayer3"));

    Timer2 = new QTimer(window);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    MusicTimer = new QTimer(window);
    MusicTimer->setObjectName(QStringLiteral("MusicTimer"));
    MusicTimer->setInterval(500);
}

void PlaybackPages::SetUpMusic(QWidget *musicTab)
{
    music.setupUi(musicTab);
    MelodyRows[0] = {music.SpeedButton1, music.SpeedButton5, music.TrackBar3};
    MelodyRows[1] = {music.SpeedButton2, music.SpeedButton6, music.TrackBar4};
    MelodyRows[2] = {music.SpeedButton3, music.SpeedButton7, music.TrackBar5};
}

void PlaybackPages::SetUpFinish(QWidget *finishTab)
{
    finish.setupUi(finishTab);
    AnswerRows[0] = {finish.SpeedButton8, finish.SpeedButton12, finish.TrackBar6};
    AnswerRows[1] = {finish.SpeedButton9, finish.SpeedButton13, finish.TrackBar7};
    AnswerRows[2] = {finish.SpeedButton10, finish.SpeedButton14, finish.TrackBar8};
}

// ---- Music page ----

void PlaybackPages::RadioButtonClick(int row)
{
    QRadioButton *radios[4] = {music.RadioButton1, music.RadioButton2, music.RadioButton3, music.RadioButton4};
    for (int r = 1; r <= 4; ++r)
        radios[r - 1]->setChecked(r == row);
}

QString PlaybackPages::ChosenMelody() const
{
    if (music.RadioButton1->isChecked())
        return QStringLiteral("1");
    if (music.RadioButton2->isChecked())
        return QStringLiteral("2");
    if (music.RadioButton3->isChecked())
        return QStringLiteral("3");
    return QStringLiteral("0");
}


// Opens `file` on MediaPlayer1 and starts it in `row`. A file that cannot be opened or played
// leaves the player closed, MusicPlay clear and the row reset, and raises the player's error.
void PlaybackPages::StartRowPlayback(const Row &row, const QString &file)
{
    MusicPlay = true;
    try {
        MediaPlayer1->FileName = file;
        MediaPlayer1->Open();
        row.slider->setMaximum(int(qMin<qint64>(MediaPlayer1->Length(), INT_MAX)));
        row.slider->setValue(0);
        row.stop->setVisible(true);
        row.slider->setEnabled(true);
        MediaPlayer1->Play();
    } catch (...) {
        MusicPlay = false;
        MediaPlayer1->Close();
        ResetRow(row);
        throw;
    }
    Timer2->start();
}

// MediaPlayer1 records only for the sound check dialog. While it does, its recording is its own:
// a preview or an answer's playback is refused instead of taking the player over.
bool PlaybackPages::RefusedDuringSoundCheck()
{
    if (MediaPlayer1->Mode() != audio::MediaMode::Recording)
        return false;
    ShowMessageBox(m_window, QStringLiteral("Проверка настроек звука"),
                   QStringLiteral("Идёт проверочная запись. Прослушать звук можно после её окончания."),
                   MsgIcon::Information);
    return true;
}

void PlaybackPages::MelodyPlayClick(int row)
{
    if (RefusedDuringSoundCheck())
        return;
    // No monitor tick may look at the player while it opens the next file.
    Timer2->stop();
    if (MusicPlay) {
        StopAndClose(MediaPlayer1);
        for (int r = 1; r <= 3; ++r)
            if (r != row)
                ResetRow(MelodyRow(r));
    }
    StartRowPlayback(MelodyRow(row), context.rootDir() + QStringLiteral("Music") + QDir::separator() + MelodyFileName(row));
}

void PlaybackPages::MelodyStopClick(int row)
{
    Timer2->stop();
    MusicPlay = false;
    StopAndClose(MediaPlayer1);
    ResetRow(MelodyRow(row));
}

void PlaybackPages::StopMelodyPreview()
{
    if (!MusicPlay)
        return;
    Timer2->stop();
    StopAndClose(MediaPlayer1);
    for (int r = 1; r <= 3; ++r)
        ResetRow(MelodyRow(r));
    MusicPlay = false;
}

// ---- Finish page ----

void PlaybackPages::AnswerPlayClick(int row)
{
    if (RefusedDuringSoundCheck())
        return;
    Timer2->stop();
    if (MusicPlay)
        StopAndClose(MediaPlayer1);
    for (int r = 1; r <= 3; ++r)
        if (r != row)
            ResetRow(AnswerRow(r));
    AnswerRow(row).stop->setVisible(false);
    StartRowPlayback(AnswerRow(row), context.recDir() + AnswerFileName(row));
}

void PlaybackPages::AnswerStopClick(int row)
{
    Timer2->stop();
    MusicPlay = false;
    StopAndClose(MediaPlayer1);
    ResetRow(AnswerRow(row));
}

void PlaybackPages::StopAnswerPlayback()
{
    if (MusicPlay) {
        Timer2->stop();
        StopAndClose(MediaPlayer1);
        MusicPlay = false;
    }
    for (int r = 1; r <= 3; ++r)
        ResetRow(AnswerRow(r));
}

// ---- Playback monitor and melody ----

void PlaybackPages::Timer2Timer()
{
    Timer2->stop();
    const QString playing = QFileInfo(MediaPlayer1->OpenedFile().isEmpty() ? MediaPlayer1->FileName
                                                                           : MediaPlayer1->OpenedFile())
                                .fileName();
    struct Watched {
        QString file;
        Row row;
        void (PlaybackPages::*stop)(int);
        int number;
    };
    const Watched rows[6] = {
        {AnswerFileName(1), AnswerRow(1), &PlaybackPages::AnswerStopClick, 1},
        {AnswerFileName(2), AnswerRow(2), &PlaybackPages::AnswerStopClick, 2},
        {AnswerFileName(3), AnswerRow(3), &PlaybackPages::AnswerStopClick, 3},
        {MelodyFileName(1), MelodyRow(1), &PlaybackPages::MelodyStopClick, 1},
        {MelodyFileName(2), MelodyRow(2), &PlaybackPages::MelodyStopClick, 2},
        {MelodyFileName(3), MelodyRow(3), &PlaybackPages::MelodyStopClick, 3},
    };
    for (const Watched &w : rows) {
        if (playing != w.file)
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
        ResetRow(MelodyRow(r));
        ResetRow(AnswerRow(r));
    }
}

void PlaybackPages::StartMelody()
{
    const int music = IniReadInteger(context.settingsFile(), kOptions, QStringLiteral("Music"), 0);
    if (music == 0)
        return;
    try {
        MediaPlayer1->FileName = context.rootDir() + QStringLiteral("Music") + QDir::separator() + QString::number(music)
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

void PlaybackPages::MusicTimerTimer()
{
    if (!MediaPlayer1->isOpen() || !IsRowFile(MediaPlayer1->OpenedFile())
        || MediaPlayer1->Position() != MediaPlayer1->Length())
        return;
    MediaPlayer1->Stop();
    if (context.currentPage() != page::Finish) {
        MediaPlayer1->Rewind();
        MediaPlayer1->Play();
    }
}

void PlaybackPages::SpaceBarDown()
{
    if (!context.runStarted() || music.RadioButton4->isChecked())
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

void PlaybackPages::StopMelody()
{
    MusicTimer->stop();
    if (!music.RadioButton4->isChecked() && MusicPlay) {
        StopAndClose(MediaPlayer1);
        MusicPlay = false;
    }
}
