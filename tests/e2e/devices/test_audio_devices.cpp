// The libpulse layer against the rig's server: lists, defaults, volumes, and what happens
// without a server or with one that does not answer.
#include "AudioDevices.h"
#include "AudioDevicesQt.h"
#include "RigTools.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using audio::Direction;

namespace {

// Runs its tests only when PULSE_SERVER is set. Restore is called on both sides of each test:
// before, so that leftovers of an aborted run do not matter, and after, so that changed defaults
// and volumes do not reach the next test.
class AudioDevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs the pulse rig";
        rig::Restore();
    }
    void TearDown() override { rig::Restore(); }
};

// Points PULSE_SERVER elsewhere for one scope.
class ServerOverride {
public:
    explicit ServerOverride(const QByteArray &value) : m_server("PULSE_SERVER", value) {}
private:
    EnvOverride m_server;
};

// Flattens each device into one string, such as "rig_mic_a|Rig Microphone A|*", where the star
// marks the default. One list comparison then checks names, descriptions, the default and the
// order together, and prints readably when it fails.
QStringList Names(const std::vector<audio::DeviceInfo> &list)
{
    QStringList out;
    for (const auto &d : list)
        out << d.name + QLatin1Char('|') + d.description + (d.isDefault ? QStringLiteral("|*") : QString());
    return out;
}

} // namespace

// PulseAudio also offers a monitor source for each sink. The lists are compared whole, so a
// monitor that slipped in would fail the test.
TEST_F(AudioDevicesTest, ListsShowDescriptionsDefaultsAndNoMonitors)
{
    EXPECT_EQ(Names(audio::ListSources()),
              QStringList({"rig_mic_a|Rig Microphone A|*", "rig_mic_b|Rig Microphone B"}));
    EXPECT_EQ(Names(audio::ListSinks()),
              QStringList({"rig_sink_a|Rig Speakers A|*", "rig_sink_b|Rig Speakers B"}));
    EXPECT_EQ(audio::DefaultSourceName(), "rig_mic_a");
    EXPECT_EQ(audio::DefaultSinkName(), "rig_sink_a");
    EXPECT_TRUE(audio::ServerAvailable());
}

// Each change made through the library is read back by two other routes, pactl and Qt, so a value
// merely remembered by the library would not pass.
TEST_F(AudioDevicesTest, SettingTheDefaultIsSeenByTheServerAndByQt)
{
    ASSERT_EQ(audio::SetDefaultDevice(Direction::Capture, "rig_mic_b"), 0);
    EXPECT_EQ(rig::Default("source"), "rig_mic_b");
    EXPECT_EQ(audio::DefaultInputDevice().id(), QByteArray("rig_mic_b"));
    EXPECT_TRUE(audio::ListSources()[1].isDefault);

    ASSERT_EQ(audio::SetDefaultDevice(Direction::Playback, "rig_sink_b"), 0);
    EXPECT_EQ(rig::Default("sink"), "rig_sink_b");
    EXPECT_EQ(audio::DefaultOutputDevice().id(), QByteArray("rig_sink_b"));

    // A name the server does not know changes nothing and reports an error code.
    EXPECT_NE(audio::SetDefaultDevice(Direction::Capture, "no_such_mic"), 0);
    EXPECT_EQ(rig::Default("source"), "rig_mic_b");
}

TEST_F(AudioDevicesTest, VolumesReadAndWriteAsScalars)
{
    ASSERT_TRUE(rig::SetRawVolume("source", "rig_mic_a", 8192));
    // Full volume is 65536 raw, so 8192 / 65536 = 0.125.
    EXPECT_DOUBLE_EQ(*audio::DefaultDeviceVolume(Direction::Capture), 0.125);

    // Scalars are multiplied by 65536 and land on a whole number: 0.12 gives 7864.32, stored as
    // 7864. Values outside 0 to 1 are clamped, so 1.7 becomes 65536 and -0.2 becomes 0.
    struct Case { double set; long raw; } cases[] = {{0.12, 7864}, {0.0, 0}, {1.0, 65536}, {0.75, 49152}, {1.7, 65536}, {-0.2, 0}};
    for (const Case &c : cases) {
        ASSERT_TRUE(audio::SetDefaultDeviceVolume(Direction::Capture, c.set)) << c.set;
        EXPECT_EQ(rig::RawVolume("source", "rig_mic_a"), c.raw) << c.set;
    }
    ASSERT_TRUE(audio::SetDeviceVolume(Direction::Playback, "rig_sink_b", 0.5));
    EXPECT_EQ(rig::RawVolume("sink", "rig_sink_b"), 32768);
    EXPECT_DOUBLE_EQ(*audio::DeviceVolume(Direction::Playback, "rig_sink_b"), 0.5);

    // Above-normal volumes read as full.
    ASSERT_TRUE(rig::SetRawVolume("sink", "rig_sink_a", 98304));
    EXPECT_DOUBLE_EQ(*audio::DefaultDeviceVolume(Direction::Playback), 1.0);

    EXPECT_FALSE(audio::DeviceVolume(Direction::Capture, "no_such_mic").has_value());
    EXPECT_FALSE(audio::SetDeviceVolume(Direction::Capture, "no_such_mic", 0.5));
}

// The scalar follows the louder channel and the other keeps its ratio. Channels at 65536 and 32768
// set to 0.5 become 32768 and 16384, and the volume reads back as 0.5, not as the average of
// 0.375.
TEST_F(AudioDevicesTest, VolumeChangeKeepsTheBalance)
{
    ASSERT_TRUE(rig::Pactl({"set-sink-volume", "rig_sink_a", "65536", "32768"}).isEmpty());
    ASSERT_TRUE(audio::SetDefaultDeviceVolume(Direction::Playback, 0.5));
    // Only the first output line holds the channel volumes. If the balance were lost, both
    // channels would show 32768 and the count would be 2.
    EXPECT_EQ(rig::Pactl({"get-sink-volume", "rig_sink_a"}).section('\n', 0, 0).count("32768"), 1);
    EXPECT_EQ(rig::Pactl({"get-sink-volume", "rig_sink_a"}).section('\n', 0, 0).count("16384"), 1);
    EXPECT_DOUBLE_EQ(*audio::DefaultDeviceVolume(Direction::Playback), 0.5);
}

// Connecting to a socket that does not exist fails at once, so all these calls together must fit
// in a second.
TEST(AudioDevicesNoServer, MissingServerGivesEmptyAnswersAtOnce)
{
    ServerOverride server("unix:/nonexistent/orvik-test/native");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(audio::ServerAvailable());
    EXPECT_TRUE(audio::ListSources().empty());
    EXPECT_TRUE(audio::ListSinks().empty());
    EXPECT_TRUE(audio::DefaultSourceName().isEmpty());
    EXPECT_FALSE(audio::DefaultDeviceVolume(Direction::Capture).has_value());
    EXPECT_FALSE(audio::SetDefaultDeviceVolume(Direction::Playback, 0.5));
    EXPECT_NE(audio::SetDefaultDevice(Direction::Capture, "rig_mic_a"), 0);
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(AudioDevicesNoServer, SilentServerEndsEachCallAtTheTimeOut)
{
    QTemporaryDir dir;
    // A socket that the kernel accepts connections on but nobody ever answers.
    const QByteArray path = dir.filePath("native").toUtf8();
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    // From here the kernel completes connections into the backlog by itself. With no accept and no
    // reply, a client connects and then waits.
    ASSERT_EQ(listen(fd, 4), 0);
    ServerOverride server("unix:" + path);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(audio::ListSources().empty());
    const qint64 elapsed = timer.elapsed();
    // The lower bound shows that the call really waited for the server, the upper one that it gave
    // up; 100 ms are allowed for timer inaccuracy.
    EXPECT_GE(elapsed, audio::kServerTimeoutMs - 100);
    EXPECT_LT(elapsed, audio::kServerTimeoutMs + 1500);
    // The socket stays open until the measurement is over, since closing it earlier would end the
    // wait with a connection error.
    close(fd);
}
