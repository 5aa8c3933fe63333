#pragma once
// The playback rows of the main window: the music page (melody choice, three previews) and the
// finish page (three answers), each row a play button, a stop button and a position slider,
// all on MediaPlayer1 watched by Timer2; the melody of a run loops on MusicTimer. The window's
// three players are kept here.
#include "ui_Page15Finish.h"
#include "ui_Page2Music.h"

#include <QString>

#include <functional>

namespace audio { class MediaPlayer; }
class QButtonGroup;
class QTimer;

// Deletes the file at NewFileName, closes `player` and writes a new answer file there holding
// one millisecond of silence, for `player` to record into. True when the file was written.
bool CreateNewWave(audio::MediaPlayer &player, const QString &NewFileName);

class PlaybackPages {
public:
    PlaybackPages() = default;
    PlaybackPages(const PlaybackPages &) = delete;
    PlaybackPages &operator=(const PlaybackPages &) = delete;

    // Creates the players and timers as children of `window` (named after them); `window`
    // parents the boxes too.
    void SetUp(QWidget *window);
    // Sets the music form up on its tab page (once, before the music page can be reached).
    void SetUpMusic(QWidget *musicTab);
    // Sets the finish form up on its tab page (once, before the finish page can be reached).
    void SetUpFinish(QWidget *finishTab);

    // What the rows need of the window.
    struct Context {
        std::function<QString()> rootDir;      // resource root: "Music" is below it
        std::function<QString()> recDir;       // the student's record folder
        std::function<QString()> settingsFile; // "Music" of section "options"
        std::function<bool()> runStarted;      // StartTest
        std::function<int()> currentPage;
    };
    Context context;

    Ui::Page2Music music;   // TabSheet3
    Ui::Page15Finish finish; // TabSheet20

    // One row: play, stop, position slider.
    struct Row {
        QToolButton *play;
        QToolButton *stop;
        QSlider *slider;
    };
    Row MelodyRows[3] = {};
    Row AnswerRows[3] = {};

    // MediaPlayer1 plays previews, the melody and the answers, MediaPlayer2 records the answers (and plays the task 2 introduction), MediaPlayer3 plays
    // the task 2 questions.
    audio::MediaPlayer *MediaPlayer1 = nullptr;
    audio::MediaPlayer *MediaPlayer2 = nullptr;
    audio::MediaPlayer *MediaPlayer3 = nullptr;
    QTimer *Timer2 = nullptr;     // playback monitor, 1000 ms
    QTimer *MusicTimer = nullptr; // melody loop, 500 ms
    bool MusicPlay = false;       // MediaPlayer1 plays a row's file or the melody

    void RadioButtonClick(int row); // RadioButton1-4
    QString ChosenMelody() const;   // "1", "2", "3" or "0"
    void MelodyPlayClick(int row);
    void MelodyStopClick(int row);
    void StopMelodyPreview();
    void AnswerPlayClick(int row);
    void AnswerStopClick(int row);
    void StopAnswerPlayback();
    void Timer2Timer();
    void StartMelody();
    void StopMelody();
    void MusicTimerTimer();
    void SpaceBarDown();
    // The sound check dialog records (or has stopped): a preview or an answer playing stops, and
    // new ones are refused while it records.
    void SetSoundCheckRecording(bool recording);

private:
    // What MediaPlayer1 plays for this window.
    enum class Use { None, MelodyRow, AnswerRow, RunMelody };
    const Row &MelodyRow(int row) const { return MelodyRows[qBound(1, row, 3) - 1]; }
    const Row &AnswerRow(int row) const { return AnswerRows[qBound(1, row, 3) - 1]; }
    void StartRowPlayback(const Row &row, Use use, int number, const QString &file);
    bool RefusedDuringSoundCheck();

    QWidget *m_window = nullptr;
    QButtonGroup *m_melodyChoice = nullptr; // RadioButton1-4 as ids 1-4
    Use m_use = Use::None;
    int m_useRow = 0;           // the row of MelodyRow or AnswerRow
    QString m_runMelody;        // the run's melody file; the space bar turns it on again
    bool m_soundCheckRecording = false;
};
