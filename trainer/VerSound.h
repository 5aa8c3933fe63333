#pragma once
// Sound check dialog: a test recording of about five seconds and its playback, on the main
// window's first media player.
#include "ui_VerSound.h"

#include <QDialog>
#include <QString>

class QTimer;
namespace audio { class MediaPlayer; }

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    Ui::TForm2 ui;
    QTimer *Timer1 = nullptr; // 1000 ms while recording, 100 ms while playing
    // The main window's MediaPlayer1 (a player of the dialog's own when it has no main window).
    audio::MediaPlayer *MediaPlayer1 = nullptr;

    QString p;           // the user's temporary folder, ends with a separator
    int CountSec = 0;    // seconds since the recording started
    int Percent = 0;     // playback length / 100, in ms
    bool RecStart = false;
    bool PlayStart = false;

    QString TestFile() const { return p + QStringLiteral("temp.wav"); }
    // Deletes NewFileName, closes MediaPlayer1 and writes a new file there holding one
    // millisecond of silence. True when the file was written.
    bool CreateNewWave(const QString &NewFileName);

    void SpeedButton2Click(); // record
    void SpeedButton1Click(); // play
    void SpeedButton3Click(); // stop
    void Timer1Timer();
    void FormClose();

    // Escape closes the dialog like "Закрыть", with the same tidying.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ReturnToIdle();
};

extern TForm2 *Form2;
