// A recording process killed with SIGKILL leaves a valid WAV file that holds all but the last
// second of what it had recorded.
#include "RigAudio.h"
#include "TestSupport.h"
#include "WavFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(KilledRecording, FileStaysValidAndKeepsAllButTheLastSecond)
{
    QTemporaryDir dir;
    const QString tone = dir.filePath("tone.wav"), answer = dir.filePath("Answer1.wav");
    rig::MakeTone(tone, 5.0);
    QProcess child;
    child.start(QStringLiteral(ORVIK_BINARY_DIR "/bin/audio_record_child"), {answer});
    ASSERT_TRUE(child.waitForStarted());
    qint64 reported = 0;
    const auto readReports = [&] {
        // Only whole lines are taken; a half-received report waits for its rest, so `reported`
        // holds the newest complete count.
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("bytes "))
                reported = line.mid(6).toLongLong();
        }
    };
    // The tone starts only after the first non-zero count, when the child is known to be
    // recording.
    ASSERT_TRUE(rig::PumpUntil([&] { child.waitForReadyRead(50); readReports(); return reported > 0; }, 5000));
    auto feed = rig::StartFeedingMicrophone(tone);
    // The condition never holds, so this runs the full 3.5 seconds while still draining the
    // reports.
    rig::PumpUntil([&] { child.waitForReadyRead(50); readReports(); return false; }, 3500);
    child.kill(); // SIGKILL: no chance to finish the file
    child.waitForFinished(3000);
    feed->waitForFinished(5000);

    const audio::PcmFormat format = audio::AnswerFormat();
    // With more than three seconds reported, allowing for the loss of one still leaves over two to
    // be found in the file.
    ASSERT_GT(reported, 3 * format.byteRate());
    const audio::WavInfo info = audio::ReadWavInfo(answer);
    EXPECT_EQ(info.format.sampleRate, format.sampleRate);
    EXPECT_EQ(info.dataOffset, 44);
    EXPECT_GE(info.dataBytes, reported - format.byteRate());
    EXPECT_LE(44 + info.dataBytes, QFileInfo(answer).size());
    // The header's sizes agree with each other.
    const QByteArray header = ReadFileBytes(answer).left(44);
    const auto le32 = [&](int at) {
        return quint32(quint8(header[at])) | quint32(quint8(header[at + 1])) << 8
            | quint32(quint8(header[at + 2])) << 16 | quint32(quint8(header[at + 3])) << 24;
    };
    // The size at byte 4 leaves out the first 8 bytes of the file, so it is the data size plus the
    // other 36 header bytes: 1000 bytes of data give 1036.
    EXPECT_EQ(le32(4), le32(40) + 36);
    EXPECT_GT(rig::Rms(audio::ReadWavSamples(answer)), 0.05);
}
