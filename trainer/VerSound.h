#pragma once
// Sound check dialog: a test recording of about five seconds and its playback, on a player of
// its own.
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
    audio::MediaPlayer *Player = nullptr; // the dialog's own, a child of it



    QString p;           // the user's temporary folder, ends with a separator
    int CountSec = 0;    // seconds since the recording started
    int Percent = 0;     // playback length / 100, in ms
    bool RecStart = false; // written through SetRecStart
    bool PlayStart = false;

    QString TestFile() const { return p + QStringLiteral("temp.wav"); }

    void SpeedButton2Click(); // record
    void SpeedButton1Click(); // play
    void SpeedButton3Click(); // stop
    void Timer1Timer();
    void FormClose();

    // Escape closes the dialog like "Закрыть", with the same tidying.
    void reject() override;

signals:
    // The test recording starts (true) or has ended (false).
    void RecordingChanged(bool recording);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ReturnToIdle();
    // Stop (SpeedButton3) covers play (SpeedButton1) while the dialog records or plays; the
    // keyboard focus moves to the button shown when the covered one had it.
    void ShowStopButton(bool shown);
    void SetRecStart(bool recording);
};

extern TForm2 *Form2;
