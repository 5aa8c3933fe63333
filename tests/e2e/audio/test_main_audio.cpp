// The main window's sound on the private sound server: answers recorded through the window's
// routines, the music page's previews, the melody of a run with its loop and the space bar, the
// finish page's playback rows, and the sound check dialog.
#include "Main.h"
#include "MediaPlayer.h"
#include "RigAudio.h"
#include "TestSupport.h"
#include "Tolmira.h"
#include "VerSound.h"
#include "WavFile.h"
#include "WaveLength.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using audio::MediaMode;

namespace {

// Gives each test a new main window over its own temporary folder, with the subfolders for
// answers, music and cues already made but empty. A test adds just the sound files it needs, so a
// file it does not make is a missing one for the window.
class MainAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm1();
        Form1 = form;
        // Both paths end in a slash because file names are appended to them directly, as in RecDir
        // + "Answer1.wav".
        form->RootDir = res.path() + "/";
        form->RecDir = res.path() + "/rec/";
        QDir().mkpath(form->RecDir);
        QDir().mkpath(res.path() + "/Music");
        QDir().mkpath(res.path() + "/Sound");
        QDir().mkpath(form->DataDir());
    }
    void TearDown() override
    {
        // Form1 is cleared after the delete, so it still points at the window while the destructor
        // runs.
        delete form;
        Form1 = nullptr;
    }
    // An MP3 melody of `seconds` at RootDir/Music/<n>.mp3.
    void MakeMelody(int n, double seconds)
    {
        // The WAV is only the input for lame and is overwritten by the next call; what stays for
        // the window is the MP3.
        const QString wav = res.filePath("m.wav");
        ASSERT_EQ(QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", wav, "synth",
                                            QString::number(seconds), "sine", "523", "vol", "0.5"}), 0);
        ASSERT_EQ(QProcess::execute("lame", {"--quiet", "-b", "64", wav,
                                             res.filePath(QStringLiteral("Music/%1.mp3").arg(n))}), 0);
    }
    // Puts a tone where a recorded answer would be. Answers count from 1 and the rows of
    // FinishRows from 0, so MakeAnswer(2, 8.0) serves play[1].
    void MakeAnswer(int n, double seconds)
    {
        rig::MakeTone(form->RecDir + QStringLiteral("Answer%1.wav").arg(n), seconds);
    }

    // The window is made in SetUp, after these members, and deleted in TearDown, before they go,
    // so its folder and the message box recorder outlive it.
    ScratchEnvironment env;
    MessageBoxRecorder boxes;
    QTemporaryDir res;
    TForm1 *form = nullptr;
};

// The finish page's playback rows, found by name on its tab page.
struct FinishRows {
    // The control names run in step with the row: row 1 is SpeedButton9, SpeedButton13 and
    // TrackBar7. A name that is not on the page leaves a null pointer, so a test asserts
    // complete() before it uses a row.
    explicit FinishRows(TForm1 *form)
    {
        const QWidget *page = form->ui.TabSheet20;
        for (int r = 0; r < 3; ++r) {
            play[r] = page->findChild<QToolButton *>(QStringLiteral("SpeedButton%1").arg(8 + r));
            stop[r] = page->findChild<QToolButton *>(QStringLiteral("SpeedButton%1").arg(12 + r));
            slider[r] = page->findChild<QSlider *>(QStringLiteral("TrackBar%1").arg(6 + r));
            if (play[r])
                play[r]->setEnabled(true); // as the finish of a run leaves them
        }
    }
    bool complete() const
    {
        for (int r = 0; r < 3; ++r)
            if (!play[r] || !stop[r] || !slider[r])
                return false;
        return true;
    }
    // Borrowed pointers: the widgets belong to the window, so a FinishRows must not be used after
    // the window is deleted.
    QToolButton *play[3] = {};
    QToolButton *stop[3] = {};
    QSlider *slider[3] = {};
};

} // namespace

TEST_F(MainAudio, MusicPageAndSoundCheckAtStart)
{
    Ui::Page2Music &p = form->Playback.music;
    EXPECT_EQ(p.Label6->text(), "Выбор фоновой мелодии");
    const QStringList lines = p.Memo1->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[2], "выбранную мелодию, нажав \"Пробел\" на клавиатуре.");
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_TRUE(p.Memo1->isReadOnly());
    EXPECT_TRUE(p.RadioButton1->isChecked());
    EXPECT_EQ(p.RadioButton4->text(), "Без мелодии");
    for (QToolButton *stop : {p.SpeedButton5, p.SpeedButton6, p.SpeedButton7})
        EXPECT_TRUE(stop->isHidden());
    for (QSlider *slider : {p.TrackBar3, p.TrackBar4, p.TrackBar5})
        EXPECT_FALSE(slider->isEnabled());
    // The stop button lies exactly over the play button, so showing or hiding it is enough to swap
    // the two. The other tests rely on this and read a hidden stop button as "this row is idle".
    EXPECT_EQ(p.SpeedButton5->geometry(), p.SpeedButton1->geometry());
    EXPECT_EQ(form->Playback.Timer2->interval(), 1000);
    EXPECT_EQ(form->Playback.MusicTimer->interval(), 500);
    EXPECT_FALSE(form->Playback.Timer2->isActive());
    // Clicking the chosen melody again keeps it chosen.
    QTest::mouseClick(p.RadioButton1, Qt::LeftButton);
    EXPECT_TRUE(p.RadioButton1->isChecked());

    // A local of the test, so it is destroyed before TearDown deletes the window it was built
    // with.
    TForm2 dialog(form);
    EXPECT_EQ(dialog.windowTitle(), "Проверка настроек звука");
    EXPECT_EQ(dialog.size(), QSize(417, 160));
    EXPECT_TRUE(dialog.ui.Label1->text().contains("течении  5 секунд"));
    EXPECT_FALSE(dialog.ui.SpeedButton1->isEnabled());
    EXPECT_TRUE(dialog.ui.SpeedButton3->isHidden());
    EXPECT_EQ(dialog.ui.SpeedButton3->geometry(), dialog.ui.SpeedButton1->geometry());
    EXPECT_EQ(dialog.ui.Gauge1->value(), 0);
    EXPECT_EQ(dialog.ui.Button1->text(), "Закрыть");
}

TEST_F(MainAudio, AnswerRecordingThroughTheWindow)
{
    QTemporaryDir dir;
    const QString speech = dir.filePath("speech.wav");
    const qint64 speechMs = rig::MakeSpeech(speech, "I usually spend my weekends with my family");
    const QString answer = form->RecDir + "Answer1.wav";
    // The old content is no WAV, so the length read further down has to come from the new
    // recording.
    WriteFileBytes(answer, QByteArray(100000, 'x')); // a file of an earlier run

    form->Exam.StartAnswerRecording(answer);
    EXPECT_TRUE(form->Exam.Recording);
    EXPECT_EQ(form->Playback.MediaPlayer2->Mode(), MediaMode::Recording);
    rig::Pump(200);
    // This call blocks until paplay ends, so the event loop of the main thread stands still while
    // the speech plays; the recording has to go on without it.
    rig::FeedMicrophone(speech);
    rig::Pump(300);
    form->Exam.FinishAnswerRecording();
    EXPECT_FALSE(form->Exam.Recording);
    EXPECT_FALSE(form->Playback.MediaPlayer2->isOpen());
    const int length = GetWaveLength(answer);
    EXPECT_GE(length, speechMs);
    // Recording began before the speech and ended after it, so it cannot be shorter. The 2500 ms
    // on top cover the 500 ms pumped around the speech and the time the player and paplay take to
    // start.
    EXPECT_LT(length, speechMs + 2500);
    EXPECT_GT(rig::Rms(audio::ReadWavSamples(answer)), 0.02);

    // Cancelling a run during an answer saves it before anything else happens.
    form->Exam.StartAnswerRecording(answer);
    rig::Pump(1200);
    form->Exam.AbortAnswerRecording();
    EXPECT_FALSE(form->Playback.MediaPlayer2->isOpen());
    // 1200 ms were pumped; the 300 ms of slack are for the microphone's start.
    EXPECT_GE(GetWaveLength(answer), 900);
}

TEST_F(MainAudio, RecordingThatCannotStartLeavesNothingBusy)
{
    // The folder is never made, so the file cannot be created and the start has to fail. The flag
    // and the player must then look as if nothing had been tried, and finishing must be harmless.
    const QString answer = form->RecDir + "no such folder/Answer1.wav";
    EXPECT_THROW(form->Exam.StartAnswerRecording(answer), audio::MediaPlayerError);
    EXPECT_FALSE(form->Exam.Recording);
    EXPECT_FALSE(form->Playback.MediaPlayer2->isOpen());
    EXPECT_NO_THROW(form->Exam.FinishAnswerRecording());
    // A plain try block instead of EXPECT_THROW, because the message of the exception is checked
    // too.
    try {
        GetWaveLength(answer);
        FAIL() << "no exception";
    } catch (const EMyMCIException &e) {
        EXPECT_EQ(e.message(), "Open Failed");
    }
}

TEST_F(MainAudio, PreviewsOfTheMusicPage)
{
    // Twenty seconds are far more than the test pumps, so neither melody ends by itself and each
    // reset seen below is caused by a click.
    MakeMelody(1, 20);
    MakeMelody(2, 20);
    Ui::Page2Music &p = form->Playback.music;
    rig::Listener listener;
    QTest::mouseClick(p.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(form->Playback.MusicPlay);
    EXPECT_FALSE(p.SpeedButton5->isHidden());
    EXPECT_TRUE(p.TrackBar3->isEnabled());
    // The slider counts milliseconds, so 20 s give about 20000. The tolerance is there because MP3
    // encoding pads the sound to whole frames.
    EXPECT_NEAR(p.TrackBar3->maximum(), 20000, 200);
    rig::Pump(2300);
    EXPECT_GE(p.TrackBar3->value(), 900); // the monitor moves the slider

    // Melody 2 takes over: row 1 is reset.
    QTest::mouseClick(p.SpeedButton2, Qt::LeftButton);
    EXPECT_TRUE(p.SpeedButton5->isHidden());
    EXPECT_EQ(p.TrackBar3->value(), 0);
    EXPECT_FALSE(p.TrackBar3->isEnabled());
    EXPECT_FALSE(p.SpeedButton6->isHidden());
    EXPECT_TRUE(form->Playback.MediaPlayer1->OpenedFile().endsWith("2.mp3"));
    rig::Pump(800);
    // The listener has run since before the first click, so this level covers both previews.
    EXPECT_GT(rig::Rms(listener.stop()), 0.02);

    // Choosing a melody and leaving with "Далее >>" stops the preview and stores the choice.
    QTest::mouseClick(p.RadioButton3, Qt::LeftButton);
    EXPECT_FALSE(p.RadioButton1->isChecked());
    EXPECT_EQ(form->Playback.ChosenMelody(), "3");
    QTest::mouseClick(p.Button2, Qt::LeftButton);
    EXPECT_FALSE(form->Playback.MusicPlay);
    EXPECT_FALSE(form->Playback.MediaPlayer1->isOpen());
    EXPECT_TRUE(p.SpeedButton6->isHidden());
    EXPECT_EQ(IniReadString(form->SettingsFile(), "options", "Music", ""), "3");
    QTest::mouseClick(p.RadioButton4, Qt::LeftButton);
    EXPECT_EQ(form->Playback.ChosenMelody(), "0");
}

TEST_F(MainAudio, SoundCheckRecordingEndsThePreviewCleanly)
{
    MakeMelody(1, 20);
    Ui::Page2Music &p = form->Playback.music;
    QTest::mouseClick(p.SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(form->Playback.MusicPlay);
    TForm2 dialog(form);
    dialog.show();
    QTest::mouseClick(dialog.ui.SpeedButton2, Qt::LeftButton); // records on the dialog's own player
    EXPECT_EQ(dialog.Player->Mode(), MediaMode::Recording);
    // The preview stops before the check's microphone opens, and its row is reset.
    EXPECT_FALSE(form->Playback.MusicPlay);
    EXPECT_FALSE(form->Playback.MediaPlayer1->isOpen());
    EXPECT_TRUE(p.SpeedButton5->isHidden());
    EXPECT_FALSE(p.TrackBar3->isEnabled());
    // Leaving the page does not touch the dialog's recording.
    QTest::mouseClick(p.Button2, Qt::LeftButton);
    EXPECT_EQ(dialog.Player->Mode(), MediaMode::Recording);
    // The recording ends by itself from the dialog's own timing, which needs the event loop; 8
    // seconds leave room above its usual six or so.
    ASSERT_TRUE(rig::PumpUntil([&] { return !dialog.RecStart; }, 8000));
    EXPECT_GT(GetWaveLength(dialog.TestFile()), 5000);
    dialog.close();
    // In this order, preview first and check second, the preview gives way silently. The opposite
    // order is refused with a message, as PlaybackDuringTheSoundCheckRecordingIsRefused shows.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
}

TEST_F(MainAudio, MelodyThatCannotBeOpenedLeavesTheRowReset)
{
    Ui::Page2Music &p = form->Playback.music;
    QTest::mouseClick(p.SpeedButton3, Qt::LeftButton); // no Music/3.mp3
    // ASSERT, because the last check of the test compares with this count: one message for the
    // failed open and none from the handlers called after it.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_FALSE(form->Playback.MusicPlay);
    EXPECT_TRUE(p.SpeedButton7->isHidden());
    EXPECT_FALSE(p.TrackBar5->isEnabled());
    EXPECT_FALSE(form->Playback.MediaPlayer1->isOpen());
    // The next handlers find a closed player and do not fail.
    QTest::mouseClick(p.Button1, Qt::LeftButton);
    form->Playback.StopAnswerPlayback();
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(MainAudio, MelodyOfARunLoopsAndTheSpaceBarSwitchesIt)
{
    MakeMelody(2, 2.0);
    // The choice is set both in the settings file and on the page, so the two agree whichever of
    // them StartMelody reads.
    IniWriteString(form->SettingsFile(), "options", "Music", "2");
    form->Playback.music.RadioButton2->setChecked(true);
    form->Playback.music.RadioButton1->setChecked(false);
    // Marks a run as going on; the space bar switches the melody only while this is set.
    form->Exam.StartTest = true;
    form->Playback.StartMelody();
    EXPECT_TRUE(form->Playback.MusicPlay);
    EXPECT_TRUE(form->Playback.MusicTimer->isActive());

    // Past the end of the two-second melody it plays again from its start.
    rig::Listener listener;
    rig::Pump(3500);
    EXPECT_EQ(form->Playback.MediaPlayer1->Mode(), MediaMode::Playing);
    // After 3.5 s a melody of 2 s is in its second pass, at about 1.5 s. Together with the playing
    // mode, this tells a loop from a player that stopped at the end.
    EXPECT_LT(form->Playback.MediaPlayer1->Position(), 2000);
    const QList<double> windows = rig::WindowRms(listener.stop(), 500);
    // 3500 ms hold seven windows of 500 ms; six are enough, since the capture may start late. The
    // last one begins near 3 s, well after the first pass ended, so sound in it can only come from
    // the repeat.
    ASSERT_GE(windows.size(), 6);
    EXPECT_GT(windows.last(), 0.05); // sounding after the first end

    // Space: off.
    QTest::keyClick(form, Qt::Key_Space);
    EXPECT_FALSE(form->Playback.MusicPlay);
    EXPECT_FALSE(form->Playback.MediaPlayer1->isOpen());
    EXPECT_FALSE(form->Playback.MusicTimer->isActive());
    // Space again: on, from the beginning.
    QTest::keyClick(form, Qt::Key_Space);
    EXPECT_TRUE(form->Playback.MusicPlay);
    EXPECT_EQ(form->Playback.MediaPlayer1->Mode(), MediaMode::Playing);
    // The melody was reopened and not resumed, so its position is near zero again.
    EXPECT_LT(form->Playback.MediaPlayer1->Position(), 500);

    form->Exam.StartTest = false;
    form->Playback.StopMelody();
    EXPECT_FALSE(form->Playback.MusicPlay);
    EXPECT_FALSE(form->Playback.MediaPlayer1->isOpen());
    // Outside a run the space bar does nothing.
    QTest::keyClick(form, Qt::Key_Space);
    EXPECT_FALSE(form->Playback.MusicPlay);
}

TEST_F(MainAudio, NoMelodyChosenMeansNoMelodyAndNoSpaceBar)
{
    IniWriteString(form->SettingsFile(), "options", "Music", "0");
    form->Playback.music.RadioButton4->setChecked(true);
    form->Playback.music.RadioButton1->setChecked(false);
    form->Exam.StartTest = true;
    form->Playback.StartMelody();
    // Sent while a run is on, so only the choice "0" can be the reason that nothing plays.
    QTest::keyClick(form, Qt::Key_Space);
    EXPECT_FALSE(form->Playback.MusicPlay);
    EXPECT_FALSE(form->Playback.MediaPlayer1->isOpen());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainAudio, AnswerPlayedToItsEndResetsItsRow)
{
    MakeAnswer(1, 1.5);
    FinishRows p(form);
    ASSERT_TRUE(p.complete());
    rig::Listener listener;
    QTest::mouseClick(p.play[0], Qt::LeftButton);
    EXPECT_FALSE(p.stop[0]->isHidden());
    // Exact, unlike the MP3 lengths: 1.5 s at 22050 Hz are 33075 whole samples, with no padding.
    EXPECT_EQ(p.slider[0]->maximum(), 1500);
    // The reset of the row is the sign that the end was noticed. 4 seconds cover the 1.5 s of
    // sound and the delay until the window looks at the player again.
    ASSERT_TRUE(rig::PumpUntil([&] { return p.stop[0]->isHidden(); }, 4000));
    EXPECT_EQ(p.slider[0]->value(), 0);
    EXPECT_FALSE(p.slider[0]->isEnabled());
    EXPECT_FALSE(form->Playback.MusicPlay);
    EXPECT_FALSE(form->Playback.Timer2->isActive());
    EXPECT_GT(rig::Rms(listener.stop()), 0.05);
}

TEST_F(MainAudio, DraggingAnAnswerSliderForwardSeeks)
{
    MakeAnswer(2, 8.0);
    MakeAnswer(3, 8.0);
    FinishRows p(form);
    ASSERT_TRUE(p.complete());
    QTest::mouseClick(p.play[1], Qt::LeftButton);
    rig::Pump(300);
    p.slider[1]->setValue(6000);
    // Playing on from about 0.3 s would reach only some 1.8 s within this timeout, so 6000 can be
    // reached only by a seek. The answer lasts 8 s, which leaves it still playing for the mode
    // check that follows.
    ASSERT_TRUE(rig::PumpUntil([&] { return form->Playback.MediaPlayer1->Position() >= 6000; }, 1500))
        << form->Playback.MediaPlayer1->Position() << " slider " << p.slider[1]->value() << " max " << p.slider[1]->maximum();
    EXPECT_EQ(form->Playback.MediaPlayer1->Mode(), MediaMode::Playing);
    // Another answer takes over, and "Завершить" stops it.
    QTest::mouseClick(p.play[2], Qt::LeftButton);
    EXPECT_TRUE(p.stop[1]->isHidden());
    EXPECT_FALSE(p.stop[2]->isHidden());
    form->Playback.StopAnswerPlayback();
    EXPECT_TRUE(p.stop[2]->isHidden());
    EXPECT_FALSE(form->Playback.MusicPlay);
    EXPECT_FALSE(form->Playback.MediaPlayer1->isOpen());
    // An answer that is missing leaves its row reset.
    QFile::remove(form->RecDir + "Answer1.wav");
    QTest::mouseClick(p.play[0], Qt::LeftButton);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(p.stop[0]->isHidden());
    EXPECT_FALSE(form->Playback.MusicPlay);
}

TEST_F(MainAudio, CuesFromTheSoundFolder)
{
    rig::MakeTone(form->RootDir + "Sound/Task1.wav", 0.6);
    rig::Listener listener;
    QElapsedTimer t;
    t.start();
    form->PlayCue("Task1.wav", true);
    // With `true` the call waits for the cue. Without waiting it would return almost at once; 400
    // ms of the 600 are asked for, to allow for timing slack.
    EXPECT_GE(t.elapsed(), 400);
    EXPECT_GT(rig::Rms(listener.stop()), 0.05);
}

TEST_F(MainAudio, SoundCheckRecordsAboutSixSecondsPlaysItAndDeletesItOnClose)
{
    TForm2 dialog(form);
    ASSERT_NE(dialog.Player, nullptr);
    EXPECT_NE(dialog.Player, form->Playback.MediaPlayer1); // the dialog's own player
    QTemporaryDir dir;
    const QString speech = dir.filePath("speech.wav");
    rig::MakeSpeech(speech, "Ivan Petrov, class nine B");
    dialog.show();
    QTest::mouseClick(dialog.ui.SpeedButton2, Qt::LeftButton);
    EXPECT_TRUE(dialog.RecStart);
    EXPECT_FALSE(dialog.ui.SpeedButton3->isHidden());
    EXPECT_FALSE(dialog.ui.SpeedButton1->isEnabled());
    rig::Pump(300);
    // Played in the background, since the dialog needs the event loop to count its time and
    // FeedMicrophone would block it. `feed` must stay alive while the speech is needed: destroying
    // a QProcess kills its program.
    auto feed = rig::StartFeedingMicrophone(speech);
    ASSERT_TRUE(rig::PumpUntil([&] { return !dialog.RecStart; }, 8000));
    EXPECT_EQ(dialog.ui.Gauge1->value(), 100);
    EXPECT_TRUE(dialog.ui.SpeedButton1->isEnabled());
    EXPECT_TRUE(dialog.ui.SpeedButton3->isHidden());
    const QString test = dialog.TestFile();
    const int length = GetWaveLength(test);
    EXPECT_GT(length, 5000);
    EXPECT_LT(length, 7000);
    EXPECT_GT(rig::Rms(audio::ReadWavSamples(test)), 0.01);

    // Playback of the test recording, back to idle at its end.
    rig::Listener listener;
    QTest::mouseClick(dialog.ui.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(dialog.PlayStart);
    EXPECT_FALSE(dialog.ui.SpeedButton2->isEnabled());
    rig::Pump(2000);
    // Two seconds of a recording of about six are a third, so the gauge should stand near 33. The
    // wide bounds allow for a slow start and for a gauge that moves in steps.
    EXPECT_GT(dialog.ui.Gauge1->value(), 15);
    EXPECT_LT(dialog.ui.Gauge1->value(), 60);
    ASSERT_TRUE(rig::PumpUntil([&] { return !dialog.PlayStart; }, 7000));
    EXPECT_TRUE(dialog.ui.SpeedButton2->isEnabled());
    EXPECT_TRUE(dialog.ui.SpeedButton1->isEnabled());
    EXPECT_GT(rig::Rms(listener.stop()), 0.01);

    // Stop 1.5 s into a second recording ends it at the next tick.
    QTest::mouseClick(dialog.ui.SpeedButton2, Qt::LeftButton);
    rig::Pump(1500);
    QTest::mouseClick(dialog.ui.SpeedButton3, Qt::LeftButton);
    ASSERT_TRUE(rig::PumpUntil([&] { return !dialog.RecStart; }, 1500));
    // Stop only asks for the end: pressed at 1.5 s, it takes effect at the tick near 2 s, so the
    // file is about 2000 ms long and not 1500.
    EXPECT_NEAR(GetWaveLength(test), 2000, 400);

    // Closing while recording saves, then deletes the test file.
    QTest::mouseClick(dialog.ui.SpeedButton2, Qt::LeftButton);
    rig::Pump(500);
    QTest::mouseClick(dialog.ui.Button1, Qt::LeftButton);
    // Nothing is pumped after the click, so ending the recording, closing the player and deleting
    // the file must all be done by the time the click returns.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(QFile::exists(test));
    EXPECT_FALSE(dialog.Player->isOpen());
    EXPECT_FALSE(form->Playback.MediaPlayer1->isOpen());
    EXPECT_FALSE(dialog.ui.SpeedButton1->isEnabled());

    // Escape tidies up like "Закрыть".
    dialog.show();
    // The same dialog object is used again after being closed, so closing must leave its player
    // ready for another recording.
    QTest::mouseClick(dialog.ui.SpeedButton2, Qt::LeftButton);
    rig::Pump(300);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(QFile::exists(test));
    EXPECT_FALSE(dialog.Player->isOpen());
    EXPECT_FALSE(form->Playback.MediaPlayer1->isOpen());
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
}

// While the sound check records on its own player, a melody preview or an answer's playback is
// refused with a message: the check's recording is its own and plays afterwards.
TEST_F(MainAudio, PlaybackDuringTheSoundCheckRecordingIsRefused)
{
    // Both sounds exist, so the messages counted below cannot come from a file that is missing.
    MakeMelody(1, 10);
    MakeAnswer(1, 3);
    FinishRows rows(form);
    ASSERT_TRUE(rows.complete());
    QTemporaryDir dir;
    const QString speech = dir.filePath("speech.wav");
    rig::MakeSpeech(speech, "Ivan Petrov, class nine B");
    TForm2 dialog(form);
    dialog.show();
    QTest::mouseClick(dialog.ui.SpeedButton2, Qt::LeftButton);
    ASSERT_EQ(dialog.Player->Mode(), MediaMode::Recording);
    auto feed = rig::StartFeedingMicrophone(speech);
    rig::Pump(1200);

    struct Case { const char *name; QToolButton *play; QToolButton *stop; };
    // Each case pairs a play button with the stop button of its row, which must stay hidden when
    // the click is refused.
    const Case cases[] = {{"melody preview", form->Playback.music.SpeedButton1, form->Playback.music.SpeedButton5},
                          {"answer playback", rows.play[0], rows.stop[0]}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = boxes.boxes.size();
        QTest::mouseClick(c.play, Qt::LeftButton);
        // Counted from the number before the click, so each case must add exactly one message.
        // ASSERT also keeps back() from being called on an empty list.
        ASSERT_EQ(boxes.boxes.size(), before + 1);
        EXPECT_EQ(boxes.boxes.back().icon, MsgIcon::Information);
        EXPECT_EQ(dialog.Player->Mode(), MediaMode::Recording);
        // The player must still have the check's own file open, which shows that the click did not
        // redirect the recording.
        EXPECT_EQ(dialog.Player->OpenedFile(), dialog.TestFile());
        EXPECT_FALSE(form->Playback.MediaPlayer1->isOpen());
        EXPECT_FALSE(form->Playback.MusicPlay);
        EXPECT_TRUE(c.stop->isHidden());
        EXPECT_TRUE(dialog.RecStart);
    }

    // The check ends as usual: its file holds the speech and plays back.
    ASSERT_TRUE(rig::PumpUntil([&] { return !dialog.RecStart; }, 8000));
    const QString test = dialog.TestFile();
    // The refused clicks came about 1.2 s into the recording, so a length above 5 s shows that
    // they did not cut it short.
    EXPECT_GT(GetWaveLength(test), 5000);
    EXPECT_GT(rig::Rms(audio::ReadWavSamples(test)), 0.01);
    QTest::mouseClick(dialog.ui.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(dialog.PlayStart);
    EXPECT_EQ(dialog.Player->Mode(), MediaMode::Playing);
    dialog.close();
    // The two messages are the two refusals; ending the check, playing it and closing the dialog
    // during playback add none.
    EXPECT_EQ(boxes.boxes.size(), 2u) << boxes.texts().toStdString();

    // Afterwards a preview plays again.
    QTest::mouseClick(form->Playback.music.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(form->Playback.MusicPlay);
    EXPECT_EQ(form->Playback.MediaPlayer1->Mode(), MediaMode::Playing);
    form->Playback.StopMelodyPreview();
}
