// The audio rig itself: what plays into one virtual speaker is heard by the other side's
// microphone, so audio tests can trust it.
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
double rmsOf(const QString &wav)
{
    QProcess sox;
    sox.start("sox", {wav, "-n", "stat"});
    sox.waitForFinished(10000);
    const QString out = QString::fromUtf8(sox.readAllStandardError());
    for (const QString &line : out.split('\n'))
        if (line.startsWith("RMS     amplitude:"))
            return line.section(':', 1).trimmed().toDouble();
    return -1;
}
} // namespace

TEST(Rig, SpeechPlayedIntoSinkBIsHeardOnMicrophoneA)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER"));
    QTemporaryDir dir;
    const QString speech = dir.filePath("speech.wav"), captured = dir.filePath("captured.wav");
    ASSERT_EQ(QProcess::execute("espeak-ng", {"-w", speech, "the rig carries sound"}), 0);
    QProcess recorder;
    recorder.start("parec", {"-d", "rig_mic_a", "--file-format=wav", captured});
    ASSERT_TRUE(recorder.waitForStarted());
    QThread::msleep(300);
    ASSERT_EQ(QProcess::execute("paplay", {"-d", "rig_sink_b", speech}), 0);
    QThread::msleep(300);
    recorder.terminate();
    recorder.waitForFinished(5000);
    EXPECT_GT(rmsOf(captured), 0.01);
}
