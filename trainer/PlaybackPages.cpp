#include "PlaybackPages.h"

#include "SettingsKeys.h"

#include "MediaPlayer.h"
#include "MessageBox.h"
#include "Pages.h"
#include "Tolmira.h"
#include "WavFile.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <climits>

namespace {


using Row = PlaybackPages::Row;

// Stop takes the place of play while the row plays, and the other way round; the one shown
// takes the keyboard focus over when the one it replaces had it, so that the focus never rests
// on a button that cannot be seen (Space would press it) nor jumps to the next row.
void ShowStopButton(const Row &row, bool playing)
{
    QToolButton *shown = playing ? row.stop : row.play;
    QToolButton *replaced = playing ? row.play : row.stop;
    const bool hadFocus = replaced->window()->focusWidget() == replaced;
    shown->setVisible(true);
    if (hadFocus)
        shown->setFocus(Qt::OtherFocusReason);
    replaced->setVisible(false);
}

void ResetRow(const Row &row)
{
    ShowStopButton(row, false);
    row.slider->setValue(0);
    row.slider->setEnabled(false);
}

// Stops and closes the player when it is open (a failed open leaves it closed).
void StopAndClose(audio::MediaPlayer *player)
{
    if (!player->isOpen())
        return;
    player->Close();
}

QString MelodyFileName(int row) { return QStringLiteral("%1.mp3").arg(row); }
QString AnswerFileName(int row) { return QStringLiteral("Answer%1.wav").arg(row); }

} // namespace

bool CreateNewWave(audio::MediaPlayer &player, const QString &NewFileName)
{
    if (QFileInfo::exists(NewFileName))
        QFile::remove(NewFileName);
    player.Close();
    return audio::WriteAnswerStart(NewFileName);
}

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
    // The four choices sit in their own group boxes; one exclusive group makes them one choice
    // (and radio buttons, not check boxes, to a screen reader).
    m_melodyChoice = new QButtonGroup(musicTab);
    m_melodyChoice->setExclusive(true);
    QRadioButton *radios[4] = {music.RadioButton1, music.RadioButton2, music.RadioButton3, music.RadioButton4};
    for (int r = 1; r <= 4; ++r)
        m_melodyChoice->addButton(radios[r - 1], r);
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
    // One exclusive group: checking one clears the other three.
    if (QAbstractButton *choice = m_melodyChoice->button(qBound(1, row, 4)))
        choice->setChecked(true);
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
void PlaybackPages::StartRowPlayback(const Row &row, Use use, int number, const QString &file)
{
    MusicPlay = true;
    m_use = use;
    m_useRow = number;
    try {
        MediaPlayer1->FileName = file;
        MediaPlayer1->Open();
        row.slider->setMaximum(int(qMin<qint64>(MediaPlayer1->Length(), INT_MAX)));
        row.slider->setValue(0);
        ShowStopButton(row, true);
        row.slider->setEnabled(true);
        MediaPlayer1->Play();
    } catch (...) {
        MusicPlay = false;
        m_use = Use::None;
        MediaPlayer1->Close();
        ResetRow(row);
        throw;
    }
    Timer2->start();
}

void PlaybackPages::SetSoundCheckRecording(bool recording)
{
    m_soundCheckRecording = recording;
    if (!recording || !MusicPlay || m_use == Use::RunMelody)
        return;
    // The check's microphone must not hear a preview or an answer: they stop.
    Timer2->stop();
    StopAndClose(MediaPlayer1);
    MusicPlay = false;
    m_use = Use::None;
    for (int r = 1; r <= 3; ++r) {
        ResetRow(MelodyRow(r));
        ResetRow(AnswerRow(r));
    }
}

// While the sound check dialog records, its recording is its own: a preview or an answer's
// playback is refused.
bool PlaybackPages::RefusedDuringSoundCheck()
{
    if (!m_soundCheckRecording)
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
    StartRowPlayback(MelodyRow(row), Use::MelodyRow, row, context.rootDir() + QStringLiteral("Music") + QDir::separator() + MelodyFileName(row));
}

void PlaybackPages::MelodyStopClick(int row)
{
    Timer2->stop();
    MusicPlay = false;
    m_use = Use::None;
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
    m_use = Use::None;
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
    ShowStopButton(AnswerRow(row), false);
    StartRowPlayback(AnswerRow(row), Use::AnswerRow, row, context.recDir() + AnswerFileName(row));
}

void PlaybackPages::AnswerStopClick(int row)
{
    Timer2->stop();
    MusicPlay = false;
    m_use = Use::None;
    StopAndClose(MediaPlayer1);
    ResetRow(AnswerRow(row));
}

void PlaybackPages::StopAnswerPlayback()
{
    if (MusicPlay) {
        Timer2->stop();
        StopAndClose(MediaPlayer1);
        MusicPlay = false;
        m_use = Use::None;
    }
    for (int r = 1; r <= 3; ++r)
        ResetRow(AnswerRow(r));
}

// ---- Playback monitor and melody ----

void PlaybackPages::Timer2Timer()
{
    Timer2->stop();
    if (m_use != Use::MelodyRow && m_use != Use::AnswerRow)
        return;
    const bool answer = m_use == Use::AnswerRow;
    const Row &row = answer ? AnswerRow(m_useRow) : MelodyRow(m_useRow);
    const qint64 length = MediaPlayer1->Length();
    const qint64 position = MediaPlayer1->Position();
    if (MediaPlayer1->isOpen() && position < length) {
        if (position < row.slider->value()) {
            // The slider was dragged forward: playback follows it.
            MediaPlayer1->SetPosition(row.slider->value());
            MediaPlayer1->Play();
        }
        row.slider->setValue(int(MediaPlayer1->Position()));
        Timer2->start();
    } else if (answer) {
        AnswerStopClick(m_useRow);
    } else {
        MelodyStopClick(m_useRow);
    }
}

void PlaybackPages::StartMelody()
{
    const int music = IniReadInteger(context.settingsFile(), settings::Options, settings::Music, 0);
    if (music == 0)
        return;
    m_runMelody = context.rootDir() + QStringLiteral("Music") + QDir::separator() + MelodyFileName(music);
    try {
        MediaPlayer1->FileName = m_runMelody;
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
    m_use = Use::RunMelody;
}

void PlaybackPages::MusicTimerTimer()
{
    if (m_use != Use::RunMelody || !MediaPlayer1->isOpen() || MediaPlayer1->Position() != MediaPlayer1->Length())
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
        m_use = Use::None;
        return;
    }
    // The melody of this run, when it has one.
    if (m_runMelody.isEmpty())
        return;
    MediaPlayer1->FileName = m_runMelody;
    MediaPlayer1->Open();
    MediaPlayer1->Play();
    MusicPlay = true;
    m_use = Use::RunMelody;
    MusicTimer->start();
}

void PlaybackPages::StopMelody()
{
    MusicTimer->stop();
    if (!music.RadioButton4->isChecked() && MusicPlay) {
        StopAndClose(MediaPlayer1);
        MusicPlay = false;
        m_use = Use::None;
    }
    m_runMelody.clear();
}
