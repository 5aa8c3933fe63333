// The media player, the recorder and the cue player on the private sound server: what is
// recorded is what the default microphone heard, and what is played really sounds.
#include "CuePlayer.h"
#include "MediaPlayer.h"
#include "RigAudio.h"
#include "TestSupport.h"
#include "WavFile.h"
#include "WaveLength.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using audio::MediaMode;
using audio::MediaPlayer;

namespace {

// ORVIK_SOURCE_DIR has to be a string literal set by the build, because QStringLiteral joins it to
// the rest at compile time. Melody(1) gives resources/Music/1.mp3 under the source tree.
QString Melody(int n) { return QStringLiteral(ORVIK_SOURCE_DIR "/resources/Music/%1.mp3").arg(n); }
QString Cue(const QString &name) { return QStringLiteral(ORVIK_SOURCE_DIR "/resources/Sound/") + name + ".wav"; }

// Records `feed` played into the default microphone into `file`.
void RecordFeed(MediaPlayer &recorder, const QString &file, const QString &feed)
{
    // Open raises for a missing WAV, so a tiny valid one is put there first. Its 44 zero bytes are
    // 22 samples of 16 bits, about 1 ms at 22050 Hz. Writing it anew on each call also means a
    // second run under the same name starts from this stub.
    audio::WriteWavFile(file, audio::AnswerFormat(), QByteArray(44, '\0'));
    recorder.FileName = file;
    recorder.Open();
    recorder.StartRecording();
    // Recording runs for 200 ms before the feed starts, so the first sounds are not lost while the
    // capture stream comes up.
    rig::Pump(200);
    auto player = rig::StartFeedingMicrophone(feed);
    // The event loop has to keep running while the feeding process plays; blocking here would
    // starve the recorder's own event handling. The wait gives up after 20 s.
    rig::PumpUntil([&] { return player->state() == QProcess::NotRunning; }, 20000);
    // Sound still travelling through the server when the feeder exits needs this time to reach the
    // recorder; without it the end of the feed could be cut off.
    rig::Pump(300);
    recorder.Stop();
    recorder.Save();
    recorder.Close();
}

} // namespace

// Checks the recorded file from three sides: its header, its length against the generated speech,
// and its loudness, since a silent file of the right length would pass the first two.
TEST(Recorder, AnswerHoldsTheSpeechPlayedIntoTheMicrophone)
{
    QTemporaryDir dir;
    const QString speech = dir.filePath("speech.wav");
    const qint64 speechMs = rig::MakeSpeech(speech, "My name is Anna and I live in a small town near the river");
    MediaPlayer recorder;
    const QString answer = dir.filePath("Answer1.wav");
    RecordFeed(recorder, answer, speech);

    audio::WavInfo info;
    const QByteArray samples = audio::ReadWavSamples(answer, &info);
    EXPECT_EQ(info.format.sampleRate, 22050);
    EXPECT_EQ(info.format.channels, 1);
    EXPECT_EQ(info.format.bitsPerSample, 16);
    // The whole speech and the pauses around it, not much more.
    EXPECT_GE(info.durationMs(), speechMs);
    // The 2000 ms of slack covers the 200 ms lead, the 300 ms tail and the time the feeding
    // process takes to start and end.
    EXPECT_LT(info.durationMs(), speechMs + 2000);
    EXPECT_GT(rig::Rms(samples), 0.02);
    const int length = GetWaveLength(answer);
    // GetWaveLength and ReadWavInfo must agree on the same file; 2 ms is left for rounding.
    EXPECT_NEAR(length, info.durationMs(), 2);
}

// The two feeds are chosen so that their lengths cannot be confused. The speech gives over 4000
// ms, while the 1000 ms tone with its 500 ms of pauses stays under 2500 ms, so anything left of
// the first answer breaks the upper bound.
TEST(Recorder, SecondRunUnderTheSameNameHoldsOnlyTheNewAnswer)
{
    QTemporaryDir dir;
    const QString longSpeech = dir.filePath("long.wav"), tone = dir.filePath("tone.wav");
    rig::MakeSpeech(longSpeech, "This is a rather long first answer that must not survive the second run at all");
    rig::MakeTone(tone, 1.0);
    const QString answer = dir.filePath("Answer2.wav");
    MediaPlayer recorder;
    RecordFeed(recorder, answer, longSpeech);
    const int first = GetWaveLength(answer);
    RecordFeed(recorder, answer, tone);
    const int second = GetWaveLength(answer);
    EXPECT_GT(first, 4000);
    EXPECT_LT(second, 2500);
    EXPECT_GE(second, 1000);
}

// No event loop runs between StartRecording and Stop, so there may be no sound at all to save. The
// file must still be well formed, and a length of zero is accepted.
TEST(Recorder, FinishingRightAfterStartingGivesAValidFile)
{
    QTemporaryDir dir;
    const QString answer = dir.filePath("Answer3.wav");
    audio::WriteWavFile(answer, audio::AnswerFormat(), QByteArray(44, '\0'));
    MediaPlayer recorder;
    recorder.FileName = answer;
    recorder.Open();
    recorder.StartRecording();
    EXPECT_EQ(recorder.Mode(), MediaMode::Recording);
    recorder.Stop();
    recorder.Save();
    recorder.Close();
    EXPECT_EQ(recorder.Mode(), MediaMode::NotReady);
    const audio::WavInfo info = audio::ReadWavInfo(answer);
    // The canonical WAV header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8
    // for the head of the data chunk.
    EXPECT_EQ(info.dataOffset, 44);
    // The size declared in the header must match the bytes on disk, with nothing missing and
    // nothing trailing.
    EXPECT_EQ(QFileInfo(answer).size(), 44 + info.dataBytes);
    EXPECT_GE(GetWaveLength(answer), 0);
}

// A disk that fills during an answer (here the file size limit, which fails a write as a full
// disk does): the recording stops once, says why in Russian, and what was recorded stays in a
// valid file that Stop, Save and Close keep without raising.
TEST(Recorder, FullDiskKeepsWhatWasRecordedAndSaysSo)
{
    QTemporaryDir dir;
    const QString answer = dir.filePath("Answer1.wav");
    audio::WriteWavFile(answer, audio::AnswerFormat(), QByteArray(44, '\0'));
    const QString tone = dir.filePath("tone.wav");
    // The tone is made before the limit is lowered, because 3 s of sound would itself exceed the
    // limit.
    rig::MakeTone(tone, 3);
    MediaPlayer recorder;
    QStringList failures;
    bool diskFull = false;
    QObject::connect(&recorder, &MediaPlayer::RecordingFailed, [&](const QString &message, bool full) {
        failures << message;
        diskFull = full;
    });
    // At 44100 bytes per second, (40000 - 44) / 44100 gives about 906 ms of sound. That is why
    // more than 500 ms is expected below, and why a 3 s tone is sure to reach the limit.
    constexpr rlim_t kLimit = 40000; // under a second of answer
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ kills the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the recorder can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process can raise
    // the soft one again afterwards.
    limited.rlim_cur = kLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    recorder.FileName = answer;
    recorder.Open();
    recorder.StartRecording();
    auto player = rig::StartFeedingMicrophone(tone);
    rig::PumpUntil([&] { return !failures.isEmpty(); }, 15000);
    // Goes on for a while after the first report, so that a repeated one would be caught by the
    // count below.
    rig::Pump(500);
    // The limit and the signal handler are process-wide, so they are put back before the next
    // ASSERT, which could leave the test early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    player->waitForFinished(10000);

    ASSERT_EQ(failures.size(), 1) << "reported once";
    EXPECT_TRUE(diskFull);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("превышен допустимый размер файла"))) << failures[0].toStdString();
    EXPECT_NO_THROW({
        recorder.Stop();
        recorder.Save();
        recorder.Close();
    });
    const audio::WavInfo info = audio::ReadWavInfo(answer);
    EXPECT_GT(info.durationMs(), 500);
    EXPECT_LE(44 + info.dataBytes, qint64(kLimit));
    EXPECT_GT(rig::Rms(audio::ReadWavSamples(answer)), 0.02);
}

// The size is counted in UTF-16 units and grows by 27 with each folder added. Each folder name
// takes 48 bytes in UTF-8, well below the usual limit of 255 for one name, so it is the whole path
// that is long.
TEST(Recorder, AnswerUnderAVeryLongPath)
{
    QTemporaryDir dir;
    QString folder = dir.path();
    while (folder.size() < 300)
        folder += QStringLiteral("/Иванова Мария Сергеевна 9А");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString answer = folder + "/Answer1.wav";
    const QString tone = dir.filePath("tone.wav");
    rig::MakeTone(tone, 0.8);
    MediaPlayer recorder;
    RecordFeed(recorder, answer, tone);
    EXPECT_GT(GetWaveLength(answer), 800);
    EXPECT_GT(rig::Rms(audio::ReadWavSamples(answer)), 0.05);
}

TEST(Player, MelodyReachesTheSpeakersAndReportsItsLength)
{
    MediaPlayer player;
    player.FileName = Melody(1);
    player.Open();
    EXPECT_NEAR(player.Length(), 60084, 200);
    // Listening begins before Play, so the start of the melody is captured too.
    rig::Listener listener;
    player.Play();
    EXPECT_EQ(player.Mode(), MediaMode::Playing);
    rig::Pump(1500);
    // Of the 1500 ms that passed, up to 700 ms may go to starting the output.
    EXPECT_GT(player.Position(), 800);
    player.Stop();
    const qint64 stoppedAt = player.Position();
    rig::Pump(300);
    EXPECT_EQ(player.Mode(), MediaMode::Stopped);
    EXPECT_EQ(player.Position(), stoppedAt); // stop keeps the position
    const QByteArray heard = listener.stop();
    player.Close();
    EXPECT_GT(rig::Rms(heard), 0.02);
}

// The time limit proves the seek. From 2500 ms only 500 ms of the tone remain, but if the seek
// were ignored about 2800 ms would, and the 2500 ms wait would run out.
TEST(Player, SeekForwardThenPlayToTheEnd)
{
    QTemporaryDir dir;
    const QString tone = dir.filePath("tone.wav");
    rig::MakeTone(tone, 3.0);
    MediaPlayer player;
    player.FileName = tone;
    player.Open();
    EXPECT_EQ(player.Length(), 3000);
    player.Play();
    rig::Pump(200);
    player.SetPosition(2500);
    player.Play();
    ASSERT_TRUE(rig::PumpUntil([&] { return player.Position() == player.Length(); }, 2500));
    player.Close();
}

TEST(Player, EndOfMediaIsSignalledOnceAtTheEndAndNeverOnStopOrClose)
{
    QTemporaryDir dir;
    const QString tone = dir.filePath("tone.wav");
    rig::MakeTone(tone, 1.0);
    MediaPlayer player;
    int ends = 0;
    // No real position is negative, so -1 shows that the handler has not run.
    qint64 positionAtEnd = -1;
    QObject::connect(&player, &MediaPlayer::EndOfMedia, [&] {
        ++ends;
        positionAtEnd = player.Position();
    });
    player.FileName = tone;
    player.Open();

    // Played to its end: one signal, the position then equals the length.
    player.Play();
    ASSERT_TRUE(rig::PumpUntil([&] { return ends > 0; }, 3000));
    EXPECT_EQ(positionAtEnd, player.Length());
    rig::Pump(300);
    EXPECT_EQ(ends, 1);

    // Played again from the end: a second signal.
    player.Play();
    ASSERT_TRUE(rig::PumpUntil([&] { return ends > 1; }, 3000));
    EXPECT_EQ(ends, 2);

    // Stopped, or closed, before the end: no signal.
    player.Rewind();
    player.Play();
    rig::Pump(200);
    player.Stop();
    // About 800 ms of the 1000 ms tone were left at Stop. Waiting 1300 ms goes past the moment
    // when the end would have come, so a stray signal would be counted.
    rig::Pump(1300);
    player.Rewind();
    player.Play();
    rig::Pump(200);
    player.Close();
    rig::Pump(1300);
    EXPECT_EQ(ends, 2);
}

TEST(Player, AnswerUnderACyrillicPathReachesTheSpeakers)
{
    // Record folders carry the students' names as typed, in Cyrillic letters.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("05_09_2024/9А/Иванов Пётр"));
    QDir().mkpath(folder);
    const QString tone = folder + QStringLiteral("/Answer1.wav");
    rig::MakeTone(tone, 2.0);
    for (int run = 0; run < 2; ++run) { // the player is used again for the same answer
        MediaPlayer player;
        player.FileName = tone;
        player.Open();
        EXPECT_EQ(player.Length(), 2000);
        rig::Listener listener;
        player.Play();
        rig::Pump(800);
        EXPECT_GT(player.Position(), 300);
        player.Close();
        EXPECT_GT(rig::Rms(listener.stop()), 0.02);
    }
}

TEST(Player, FilesThatCannotBeOpenedRaise)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.mp3");
    WriteFileBytes(junk, QByteArray(4000, 'x'));
    const QString junkWave = dir.filePath("junk.wav");
    // Has the RIFF and WAVE marks in their right places but no format or data chunk, so checking
    // the marks alone would not reject it.
    WriteFileBytes(junkWave, QByteArray("RIFF....WAVEjunk"));
    for (const QString &file : {dir.filePath("missing.mp3"), dir.filePath("missing.wav"), junk, junkWave}) {
        MediaPlayer player;
        player.FileName = file;
        EXPECT_THROW(player.Open(), audio::MediaPlayerError) << file.toStdString();
        EXPECT_FALSE(player.isOpen());
        // A failed Open leaves the player closed: Play must raise as well, while Close stays
        // harmless.
        EXPECT_THROW(player.Play(), audio::MediaPlayerError);
        EXPECT_NO_THROW(player.Close());
    }
}

// Tells the two modes apart by time: the asynchronous call must return within 200 ms, the
// synchronous one only after roughly the cue's own length.
TEST(Cue, AsynchronousCueSoundsAndSynchronousCueWaitsForItsEnd)
{
    const QString cue = Cue("Task1");
    const qint64 length = audio::ReadWavInfo(cue).durationMs();
    rig::Listener listener;
    QElapsedTimer t;
    t.start();
    audio::PlayCueFile(cue, false);
    EXPECT_LT(t.elapsed(), 200);
    // Lets the first cue finish, so that the second is timed on its own.
    rig::Pump(int(length) + 300);
    t.restart();
    audio::PlayCueFile(cue, true);
    const qint64 waited = t.elapsed();
    EXPECT_GE(waited, length - 200);
    EXPECT_LT(waited, length + 1500);
    const QByteArray heard = listener.stop();
    EXPECT_GT(rig::Rms(heard), 0.01);
    // A missing cue plays nothing and does not wait.
    t.restart();
    audio::PlayCueFile(Cue("NoSuchCue"), true);
    EXPECT_LT(t.elapsed(), 100);
}
