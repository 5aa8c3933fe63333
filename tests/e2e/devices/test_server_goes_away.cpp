// The sound server ends while the trainer runs: the meter falls to 0, the page's handlers
// return promptly without messages, and nothing crashes.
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

namespace {

const QString kRigScript = QStringLiteral(ORVIK_SOURCE_DIR "/tests/rig/pulse-rig.sh");

int Rig(const QString &command, const QString &dir)
{
    return QProcess::execute(QStringLiteral("bash"), {kRigScript, command, dir});
}

} // namespace

TEST(SoundServerGoesAway, TrainerKeepsWorkingWithWhatIsThere)
{
    // A server of this test's own, so that stopping it disturbs no other test.
    QTemporaryDir dir(QStringLiteral("/tmp/orvik-gone-XXXXXX"));
    ASSERT_EQ(Rig(QStringLiteral("start"), dir.path()), 0);
    // Stopped again and the old server restored however the test leaves.
    struct Restore {
        QString dir;
        QByteArray server = qgetenv("PULSE_SERVER");
        ~Restore()
        {
            Rig(QStringLiteral("stop"), dir);
            qputenv("PULSE_SERVER", server);
        }
    } restore{dir.path()};
    qputenv("PULSE_SERVER", ("unix:" + dir.path() + "/native").toUtf8());

    ScratchEnvironment scratch;
    MessageBoxRecorder boxes;
    ResetApplicationTerminating();
    {
        TForm1 form;
        form.SetUpSoundDevices();
        ASSERT_FALSE(form.ErrorSetSound);
        ASSERT_TRUE(form.MicMeter && form.MicMeter->IsRunning());
        form.page1.Gauge1->setValue(55);

        Rig(QStringLiteral("stop"), dir.path());
        QTest::qWait(1500);
        EXPECT_EQ(form.page1.Gauge1->value(), 0);
        EXPECT_FALSE(form.MicMeter->IsRunning());

        QElapsedTimer timer;
        timer.start();
        form.page1.TrackBar1->setValue(30);
        form.page1.TrackBar2->setValue(30);
        form.page1.ComboBox2->setCurrentIndex(1);
        emit form.page1.ComboBox2->activated(1);
        form.page1.ComboBox3->setCurrentIndex(1);
        emit form.page1.ComboBox3->activated(1);
        EXPECT_LT(timer.elapsed(), 2000);
        // The meter keeps trying in the background without harm.
        QTest::qWait(2 * audio::LevelMeter::kReopenIntervalMs + 200);
        EXPECT_EQ(form.page1.Gauge1->value(), 0);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
        form.ReleaseMicLevelMeter();
    }
    EXPECT_FALSE(ApplicationTerminating());
}
