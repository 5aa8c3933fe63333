// The sound module is loaded from beside the program by the first real use of sound, not by
// making players and meters, and the media library comes with it.
#include "AudioBackend.h"
#include "AudioDevices.h"
#include "CuePlayer.h"
#include "LevelMeter.h"
#include "MediaPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

bool MappedInProcess(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(library);
}

} // namespace

TEST(SoundModule, LoadedByTheFirstQueryNotByConstruction)
{
    ASSERT_FALSE(MappedInProcess("libQt6Multimedia"));
    {
        audio::MediaPlayer player;
        audio::LevelMeter meter([](const std::uint8_t *, std::size_t) {});
        EXPECT_EQ(player.Mode(), audio::MediaMode::NotReady);
        EXPECT_EQ(player.Length(), 0);
        EXPECT_NO_THROW(player.Close());
        EXPECT_FALSE(meter.IsRunning());
        meter.Stop();
        audio::StopCue();
    }
    EXPECT_EQ(audio::backend::IfLoaded(), nullptr);
    EXPECT_FALSE(MappedInProcess("libQt6Multimedia"));
    EXPECT_FALSE(MappedInProcess("libpulse"));

    EXPECT_TRUE(audio::ServerAvailable());
    ASSERT_NE(audio::backend::IfLoaded(), nullptr);
    EXPECT_TRUE(audio::backend::LoadError().isEmpty());
    EXPECT_EQ(audio::backend::ModulePath(),
              QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("liborvik_audio_backend.so"));
    EXPECT_TRUE(MappedInProcess("libQt6Multimedia"));
    EXPECT_TRUE(MappedInProcess("libpulse"));
}
