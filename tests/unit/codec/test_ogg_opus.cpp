// A recorded answer into Ogg Opus: the stream's pages and packets are read back and checked
// against the WAV they came from (format, length, title, speech bit rate).
#include "OggOpus.h"
#include "TestSupport.h"
#include "WavFile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <vector>
#include <gtest/gtest.h>

namespace {

struct OggStream {
    std::vector<QByteArray> packets;
    qint64 lastGranule = -1;
    bool pagesValid = true;
};

// Splits an Ogg file into its packets (one logical stream expected).
OggStream ReadOgg(const QByteArray &bytes)
{
    OggStream stream;
    QByteArray packet;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 27 || bytes.mid(at, 4) != "OggS") {
            stream.pagesValid = false;
            break;
        }
        const auto *page = reinterpret_cast<const uchar *>(bytes.constData() + at);
        stream.lastGranule = qFromLittleEndian<qint64>(page + 6);
        const int segments = page[26];
        qsizetype data = at + 27 + segments;
        for (int i = 0; i < segments; ++i) {
            const int length = page[27 + i];
            packet.append(bytes.mid(data, length));
            data += length;
            if (length < 255) {
                stream.packets.push_back(packet);
                packet.clear();
            }
        }
        at = data;
    }
    return stream;
}

// A voice-like tone: 1.5 s of a 220 Hz signal with overtones, 16-bit.
QByteArray Tone(const audio::PcmFormat &format, double seconds)
{
    const int frames = int(format.sampleRate * seconds);
    QByteArray samples(frames * format.blockAlign(), '\0');
    auto *out = reinterpret_cast<qint16 *>(samples.data());
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / format.sampleRate;
        const double v = 0.4 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 660 * t)
            + 0.1 * std::sin(2 * M_PI * 1100 * t);
        for (int c = 0; c < format.channels; ++c)
            out[i * format.channels + c] = qint16(v * 20000);
    }
    return samples;
}

TEST(OggOpus, AnswerBecomesAnOpusStreamOfTheSameLength)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wav = dir.filePath(QStringLiteral("Answer1.wav"));
    const audio::PcmFormat format = audio::AnswerFormat();
    const double seconds = 1.5;
    audio::WriteWavFile(wav, format, Tone(format, seconds));
    const QString ogg = dir.filePath(QStringLiteral("Answer1.opus"));
    const QString title = QStringLiteral("Иванова Анна, ответ 1");
    EncodeOggOpus(wav, ogg, title);

    const OggStream stream = ReadOgg(ReadFileBytes(ogg));
    ASSERT_TRUE(stream.pagesValid);
    ASSERT_GT(stream.packets.size(), 2u);
    const QByteArray &head = stream.packets[0];
    ASSERT_GE(head.size(), 19);
    EXPECT_EQ(head.left(8), "OpusHead");
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    EXPECT_EQ(h[9], format.channels);
    const int preSkip = qFromLittleEndian<quint16>(h + 10);
    EXPECT_EQ(qFromLittleEndian<quint32>(h + 12), quint32(format.sampleRate)) << "the input rate is kept";
    EXPECT_TRUE(stream.packets[1].startsWith("OpusTags"));
    EXPECT_TRUE(stream.packets[1].contains("TITLE=" + title.toUtf8()));

    // The end of the stream is exactly the answer's length (at Opus's 48 kHz), after the pre-skip.
    EXPECT_EQ(stream.lastGranule, preSkip + qint64(std::llround(48000 * seconds)));
    // About the speech bit rate: 24 kbit/s is 3000 bytes a second.
    qint64 audioBytes = 0;
    for (size_t i = 2; i < stream.packets.size(); ++i)
        audioBytes += stream.packets[i].size();
    const double bytesPerSecond = audioBytes / seconds;
    EXPECT_GT(bytesPerSecond, 1500);
    EXPECT_LT(bytesPerSecond, 4500);
}

TEST(OggOpus, RefusesWhatItCannotEncodeAndLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ogg = dir.filePath(QStringLiteral("Answer.opus"));
    // An 8-bit WAV, and a file that is not a WAV at all.
    const QString eightBit = dir.filePath(QStringLiteral("meter.wav"));
    audio::WriteWavFile(eightBit, audio::PcmFormat{8000, 1, 8}, QByteArray(8000, '\x80'));
    EXPECT_THROW(EncodeOggOpus(eightBit, ogg, QStringLiteral("t")), EncodeError);
    EXPECT_FALSE(QFileInfo::exists(ogg));
    const QString text = dir.filePath(QStringLiteral("text.wav"));
    WriteFileBytes(text, "not a wave file");
    EXPECT_ANY_THROW(EncodeOggOpus(text, ogg, QStringLiteral("t")));
    EXPECT_FALSE(QFileInfo::exists(ogg));

    // An existing file is never replaced.
    const QString wav = dir.filePath(QStringLiteral("Answer1.wav"));
    audio::WriteWavFile(wav, audio::AnswerFormat(), Tone(audio::AnswerFormat(), 0.2));
    WriteFileBytes(ogg, "kept");
    EXPECT_THROW(EncodeOggOpus(wav, ogg, QStringLiteral("t")), EncodeError);
    EXPECT_EQ(ReadFileBytes(ogg), "kept");
}

} // namespace
