// Sound servers of the tests' own, changed in ways that would disturb the shared rig: one that
// ends while the trainer runs, one without microphones.
#include "Application.h"
#include "AudioDevices.h"
#include "LevelMeter.h"
#include "Main.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString kRigScript = QStringLiteral(ORVIK_SOURCE_DIR "/tests/rig/pulse-rig.sh");

// Returns the script's exit code. QProcess::execute gives a negative number when bash cannot start
// or crashes, so comparing with 0 covers those cases too.
int Rig(const QString &command, const QString &dir)
{
    return QProcess::execute(QStringLiteral("bash"), {kRigScript, command, dir});
}

// Starts a server of the test's own and points PULSE_SERVER at it; stops it and restores the
// old server however the test ends.
class PrivateServer {
public:
    PrivateServer() : m_dir(QStringLiteral("/tmp/orvik-own-XXXXXX"))
    {
        // The script runs before PULSE_SERVER is changed. The variable is then set even if the
        // start failed, so a test has to check Started() before it uses sound.
        m_started = Rig(QStringLiteral("start"), m_dir.path()) == 0;
        m_server.emplace("PULSE_SERVER", ("unix:" + m_dir.path() + "/native").toUtf8());
    }
    ~PrivateServer()
    {
        // A test may already have stopped the server itself, in which case the script is asked to
        // stop a second time.
        Stop();
        m_server.reset();
    }
    bool Started() const { return m_started; }
    void Stop() { Rig(QStringLiteral("stop"), m_dir.path()); }
private:
    // Declared first and so destroyed last: the directory with the socket outlives the override
    // that points to it.
    QTemporaryDir m_dir;
    std::optional<EnvOverride> m_server;
    bool m_started = false;
};

QString Pactl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

// The server dies while the form is in use. The level meter must fall to zero and stop, and the
// controls must stay responsive, with no message box and no request to end the program.
TEST(SoundServerGoesAway, TrainerKeepsWorkingWithWhatIsThere)
{
    PrivateServer server;
    ASSERT_TRUE(server.Started());
    ScratchEnvironment scratch;
    MessageBoxRecorder boxes;
    ResetApplicationTerminating();
    {
        TForm1 form;
        form.Sound.SetUpSoundDevices();
        ASSERT_FALSE(form.Sound.ErrorSetSound);
        ASSERT_TRUE(form.Sound.MicMeter && form.Sound.MicMeter->IsRunning());
        // A value other than zero is set by hand, so that the zero expected later proves a reset
        // and not just silence.
        form.Sound.form.Gauge1->setValue(55);

        server.Stop();
        QTest::qWait(1500);
        EXPECT_EQ(form.Sound.form.Gauge1->value(), 0);
        EXPECT_FALSE(form.Sound.MicMeter->IsRunning());

        QElapsedTimer timer;
        timer.start();
        form.Sound.form.TrackBar1->setValue(30);
        form.Sound.form.TrackBar2->setValue(30);
        form.Sound.form.ComboBox2->setCurrentIndex(1);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to run the handler.
        emit form.Sound.form.ComboBox2->activated(1);
        form.Sound.form.ComboBox3->setCurrentIndex(1);
        emit form.Sound.form.ComboBox3->activated(1);
        EXPECT_LT(timer.elapsed(), 2000);
        // The meter keeps trying in the background without harm.
        QTest::qWait(2 * audio::LevelMeter::kReopenIntervalMs + 200);
        EXPECT_EQ(form.Sound.form.Gauge1->value(), 0);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
        form.Sound.ReleaseMicLevelMeter();
    }
    EXPECT_FALSE(ApplicationTerminating());
}

TEST(SoundServerWithoutMicrophones, FirstMessageOnlyPlaybackStillSetUpThenTheEnd)
{
    PrivateServer server;
    ASSERT_TRUE(server.Started());
    // Take the two microphones away: only the speakers' monitors are left, which are no
    // microphones.
    for (const QString &line : Pactl({"list", "short", "modules"}).split('\n')) {
        // The short listing separates its fields by tabs with the module's index first, and
        // unload-module takes that index.
        if (line.contains("module-remap-source"))
            Pactl({"unload-module", line.section('\t', 0, 0)});
    }
    ASSERT_TRUE(audio::ListSources().empty());
    // 49152 / 65536 is 75% volume. The slider runs the other way round, so it is expected at 100 -
    // 75 = 25 below, which shows that playback was still set up after the microphone error.
    ASSERT_TRUE(QProcess::execute("pactl", {"set-sink-volume", "rig_sink_a", "49152"}) == 0);

    ScratchEnvironment scratch;
    MessageBoxRecorder boxes;
    ResetApplicationTerminating();
    TForm1 form;
    form.Sound.SetUpSoundDevices();
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Микрофон не обнаружен."));
    EXPECT_EQ(form.Sound.form.ComboBox2->count(), 0);
    EXPECT_EQ(form.Sound.form.ComboBox3->count(), 2);
    EXPECT_EQ(form.Sound.form.TrackBar2->value(), 25);
    EXPECT_TRUE(form.Sound.ErrorSetSound);
    EXPECT_TRUE(ApplicationTerminating());
    form.Sound.ReleaseMicLevelMeter();
    // The termination flag is kept outside the form, so it is cleared here for the tests that
    // follow in the same process.
    ResetApplicationTerminating();
}
