// Without the sound module (its file missing) the program answers as with no sound server, and
// the players raise an error that names the missing file: nothing crashes or hangs.
#include "AudioBackend.h"
#include "AudioDevices.h"
#include "CuePlayer.h"
#include "LevelMeter.h"
#include "MediaPlayer.h"
#include "WavFile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using audio::Direction;

namespace {

const QString kMissing = QStringLiteral("/nonexistent/orvik/liborvik_audio_backend.so");

// Runs `command` and expects MediaPlayerError naming the missing module.
template <typename F>
void ExpectModuleError(F command, const char *what)
{
    try {
        command();
        ADD_FAILURE() << what << ": no error";
    } catch (const audio::MediaPlayerError &e) {
        EXPECT_TRUE(e.message().contains(kMissing)) << what << ": " << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось загрузить звуковой модуль")))
            << e.message().toStdString();
    }
}

} // namespace

TEST(WithoutSoundModule, DevicesAnswerAsWithoutServer)
{
    ASSERT_EQ(audio::backend::ModulePath(), kMissing);
    EXPECT_EQ(audio::backend::Get(), nullptr);
    EXPECT_TRUE(audio::backend::LoadError().contains(kMissing));

    EXPECT_FALSE(audio::ServerAvailable());
    for (const Direction direction : {Direction::Capture, Direction::Playback}) {
        EXPECT_TRUE(audio::ListDevices(direction).empty());
        EXPECT_TRUE(audio::DefaultDeviceName(direction).isEmpty());
        EXPECT_EQ(audio::SetDefaultDevice(direction, QStringLiteral("rig_sink_a")), -1);
        EXPECT_FALSE(audio::DeviceVolume(direction, QStringLiteral("rig_sink_a")).has_value());
        EXPECT_FALSE(audio::DefaultDeviceVolume(direction).has_value());
        EXPECT_FALSE(audio::SetDeviceVolume(direction, QStringLiteral("rig_sink_a"), 0.5));
        EXPECT_FALSE(audio::SetDefaultDeviceVolume(direction, 0.5));
    }
    EXPECT_TRUE(audio::ListSources().empty());
    EXPECT_TRUE(audio::ListSinks().empty());

    int blocks = 0;
    audio::LevelMeter meter([&](const std::uint8_t *, std::size_t) { ++blocks; });
    EXPECT_FALSE(meter.Start());
    EXPECT_FALSE(meter.IsRunning());
    EXPECT_FALSE(meter.Restart());
    meter.Stop();
    EXPECT_EQ(blocks, 1); // the empty block that says no sound arrives
}

TEST(WithoutSoundModule, PlayersRaiseNamingTheModuleAndCuesReturn)
{
    QTemporaryDir dir;
    const QString answer = dir.filePath("Answer1.wav");
    audio::WriteWavFile(answer, audio::AnswerFormat(), QByteArray(4410, '\0'));

    audio::MediaPlayer player;
    player.FileName = QStringLiteral(ORVIK_SOURCE_DIR "/resources/Music/1.mp3");
    ExpectModuleError([&] { player.Open(); }, "Open mp3");
    EXPECT_FALSE(player.isOpen());

    // A WAV file is measured without the module; playing and recording need it.
    player.FileName = answer;
    ASSERT_NO_THROW(player.Open());
    EXPECT_EQ(player.Length(), 100);
    ExpectModuleError([&] { player.Play(); }, "Play");
    ExpectModuleError([&] { player.SetPosition(50); }, "Seek");
    ExpectModuleError([&] { player.StartRecording(); }, "StartRecording");
    EXPECT_NE(player.Mode(), audio::MediaMode::Recording);
    EXPECT_NO_THROW(player.Stop());
    EXPECT_NO_THROW(player.Close());
    EXPECT_EQ(audio::ReadWavInfo(answer).durationMs(), 100); // the answer is untouched

    QElapsedTimer t;
    t.start();
    audio::PlayCueFile(QStringLiteral(ORVIK_SOURCE_DIR "/resources/Sound/Task1.wav"), true);
    audio::StopCue();
    EXPECT_LT(t.elapsed(), 500);
}
