/*
 * Records a few seconds from the microphone to temp.wav and plays them back, using one media
 * player and one timer for both. RecStart and PlayStart tell the timer handler what it is
 * following: one-second ticks count a recording to its end, 100 ms ticks move the gauge during
 * playback. RecStart changes through SetRecStart, whose signal makes the main window hold back its
 * own playback. The close button and Escape both lead to closeEvent, which stops the player and
 * deletes the test file.
 */
#include "VerSound.h"

#include "Main.h"
#include "MediaPlayer.h"
#include "MessageBox.h"
#include "Paths.h"
#include "PlaybackPages.h"
#include "WavFile.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

// Null until CreateOwnedWindows builds the dialog, so SoundPage::BitBtn1Click tests it first.
TForm2 *Form2 = nullptr;

namespace {
const QString kInstructions = QStringLiteral(
    "Для проверки настроек звукового оборудования, нажмите на кнопку \"Запись\" и течении  5 секунд "
    "назовите свои имя, фамилию и класс. После окончания записи прослушайте результат. В случае "
    "неудовлетворительного качества звука, измените громкость или установите другое звуковое "
    "оборудование.");

// The record button's picture: a red dot.
QIcon RecordIcon()
{
    QPixmap pixmap(26, 26);
    // A new pixmap has undefined content, so it is cleared before the dot is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(140, 20, 20), 1.5));
    painter.setBrush(QColor(215, 40, 40));
    painter.drawEllipse(QRectF(4, 4, 18, 18));
    return QIcon(pixmap);
}
} // namespace

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    ui.setupUi(this);
    setWindowTitle(QStringLiteral("Проверка настроек звука"));
    setFixedSize(417, 160);
    setModal(false);
    ui.Label1->setText(kInstructions);
    ui.SpeedButton2->setIcon(RecordIcon());
    ui.SpeedButton1->setEnabled(false);
    ShowStopButton(false);
    ui.Gauge1->setRange(0, 100);
    ui.Gauge1->setValue(0);
    ui.Gauge1->setTextVisible(false);

    Player = new audio::MediaPlayer(this);
    Player->setObjectName(QStringLiteral("Player"));
    // The main window stops its own playback while the check records, and refuses new ones.
    if (auto *main = qobject_cast<TForm1 *>(parent))
        connect(this, &TForm2::RecordingChanged, main, [main](bool on) { main->Playback.SetSoundCheckRecording(on); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
    // The test sound played to its end: as the stop button.
    connect(Player, &audio::MediaPlayer::EndOfMedia, this, [this] {
        // Outside playback the signal is ignored; during a recording SpeedButton3Click would cut
        // it short.
        if (PlayStart)
            SpeedButton3Click();
    });
    connect(ui.SpeedButton2, &QToolButton::clicked, this, &TForm2::SpeedButton2Click);
    connect(ui.SpeedButton1, &QToolButton::clicked, this, &TForm2::SpeedButton1Click);
    connect(ui.SpeedButton3, &QToolButton::clicked, this, &TForm2::SpeedButton3Click);
    connect(ui.Button1, &QPushButton::clicked, this, &QDialog::close);
}

void TForm2::SpeedButton2Click()
{
    try {
        // TestFile() is built from p, so the folder must be known before the player is given a
        // file name.
        p = UserTempFolder();
    } catch (const OrvikError &error) {
        ShowMessageBox(this, windowTitle(), error.message(), MsgIcon::Error);
        return;
    }
    SetRecStart(true); // the window's playback stops before the microphone opens
    try {
        CreateNewWave(*Player, TestFile());
        Player->FileName = TestFile();
        Player->Open();
        Player->Wait = false;
        Player->StartRecording();
    } catch (...) {
        // Undone before the error goes on: the microphone is released first, then the main window
        // may play again.
        Player->Close();
        SetRecStart(false);
        throw;
    }
    CountSec = 0;
    PlayStart = false;
    ShowStopButton(true);
    ui.SpeedButton1->setEnabled(false);
    Timer1->setInterval(1000);
    Timer1->start();
}

void TForm2::SpeedButton3Click()
{
    if (RecStart) {
        // The file is not saved here but in Timer1Timer, so a stopped recording and a full one end
        // by the same steps, up to a second after the click.
        CountSec = 5; // the next tick ends the recording
        return;
    }
    Player->Close(); // stops what plays or records
    Timer1->stop();
    ui.Gauge1->setValue(0);
    // Enabled before ShowStopButton(false), which gives the focus back to play only when play is
    // enabled.
    ui.SpeedButton1->setEnabled(true);
    ShowStopButton(false);
    PlayStart = false;
    ui.SpeedButton2->setEnabled(true);
}

void TForm2::SpeedButton1Click()
{
    ui.Gauge1->setValue(0);
    Player->FileName = TestFile();
    Player->Open();
    Player->Play();
    PlayStart = true;
    ShowStopButton(true);
    ui.SpeedButton2->setEnabled(false);
    // Milliseconds per percent: a 5500 ms recording gives 55, and position 2750 then shows as 50.
    // Under 100 ms it is 0, which the timer handler must not divide by.
    Percent = int(Player->Length() / 100);
    Timer1->setInterval(100);
    Timer1->start();
}

void TForm2::Timer1Timer()
{
    if (!Player->isOpen()) {
        // The player was closed meanwhile: the dialog has nothing left to follow.
        Timer1->stop();
        SetRecStart(false);
        PlayStart = false;
        ui.SpeedButton2->setEnabled(true);
        ui.SpeedButton1->setEnabled(QFileInfo::exists(TestFile()));
        ShowStopButton(false);
        return;
    }
    // Ticks one to five raise CountSec to 5 and fill the gauge by 20 each; the tick after them
    // saves. CountSec keeps its 5 during playback, so without the PlayStart test the first
    // playback tick would be taken for the end of a recording.
    if (CountSec >= 5 && !PlayStart) {
        Timer1->stop();
        Player->Stop();
        Player->FileName = TestFile();
        Player->Save();
        Player->Close();
        ui.SpeedButton1->setEnabled(true);
        ShowStopButton(false);
        // Comes after Close(), so the main window may play again only once the recording is saved
        // and the player closed.
        SetRecStart(false);
    } else if (!PlayStart) {
        ++CountSec;
        ui.Gauge1->setValue(qMin(100, ui.Gauge1->value() + 20));
    } else {
        // The gauge follows the playback; its end is the player's EndOfMedia.
        const qint64 position = Player->Position();
        // Percent is rounded down, so the quotient can pass 100 near the end (5990 / 59 is 101);
        // hence the cap.
        if (Percent != 0)
            ui.Gauge1->setValue(int(qMin<qint64>(100, position / Percent)));
    }
}

void TForm2::FormClose()
{
    // Set again because p is still empty when nothing was recorded, and TestFile() would then name
    // a file in the current directory.
    p = UserTempFolderPath();
    if (Player->Mode() == audio::MediaMode::Recording) {
        Timer1->stop();
        Player->Stop();
        Player->FileName = TestFile();
        Player->Save();
        Player->Close();
        SetRecStart(false);
    }
    if (Player->Mode() == audio::MediaMode::Playing) {
        Timer1->stop();
        Player->Close();
        PlayStart = false;
        ui.Gauge1->setValue(0);
    }
    ReturnToIdle();
    if (QFileInfo::exists(TestFile()))
        QFile::remove(TestFile());
}

void TForm2::ShowStopButton(bool shown)
{
    QToolButton *stop = ui.SpeedButton3;
    QToolButton *play = ui.SpeedButton1;
    // Read before any visibility changes, because Qt moves the focus by itself when the widget
    // holding it is hidden. For the same reason the button to be shown appears and takes the focus
    // before the other one is hidden.
    QWidget *focus = focusWidget();
    if (shown) {
        stop->setVisible(true);
        if (focus == play)
            stop->setFocus(Qt::OtherFocusReason);
        play->setVisible(false); // covered: no Tab stop
        return;
    }
    play->setVisible(true);
    if (focus == stop) {
        // Back to play in the same place, or to the record button while play is disabled.
        (play->isEnabled() ? play : ui.SpeedButton2)->setFocus(Qt::OtherFocusReason);
    }
    stop->setVisible(false);
}

void TForm2::ReturnToIdle()
{
    Timer1->stop();
    ui.Gauge1->setValue(0);
    ui.SpeedButton1->setEnabled(false);
    PlayStart = false;
    SetRecStart(false);
    // Record must be enabled before ShowStopButton(false): play is disabled here, so the focus
    // goes from stop to record.
    ui.SpeedButton2->setEnabled(true);
    ShowStopButton(false);
}

void TForm2::SetRecStart(bool recording)
{
    // Repeated calls are harmless: FormClose may clear the flag and ReturnToIdle clear it again,
    // yet listeners get one signal for each real change.
    if (RecStart == recording)
        return;
    RecStart = recording;
    emit RecordingChanged(recording);
}

// QDialog::reject() would only hide the dialog and skip closeEvent with its tidying.
void TForm2::reject() { close(); }

// Does not call QDialog::closeEvent, which would call reject() and so close() again.
void TForm2::closeEvent(QCloseEvent *event)
{
    // The dialog closes even when a step of its tidying fails; the error is still shown.
    const auto accept = [event] { event->accept(); };
    try {
        FormClose();
    } catch (...) {
        ReturnToIdle();
        if (QFileInfo::exists(TestFile()))
            QFile::remove(TestFile());
        accept();
        throw;
    }
    accept();
}
