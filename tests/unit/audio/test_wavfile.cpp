// The streaming WAV writer keeps a valid header on disk while it records, the reader takes
// real-world headers and rejects what is no PCM WAV, and the length routines report as the
// finish page and the tests expect.
#include "TestSupport.h"
#include "WavFile.h"
#include "WaveLength.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace audio;

namespace {

// Each byte goes through quint8 first: where char is signed, 0xAC would otherwise widen to a
// negative number and set all the higher bits. The caller makes sure that at + 3 is inside the
// array.
quint32 Le32(const QByteArray &b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

QByteArray Le32Bytes(quint32 v)
{
    // Lowest byte first: 44100 is 0xAC44 and becomes 44 AC 00 00.
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray Le16Bytes(quint16 v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8)); }

// Builds a 24-byte chunk: 8 bytes of name and size, then 16 of fields. For 2 channels, 44100 Hz
// and 16 bits the frame size is 4 and the byte rate 176400. Nothing is checked, so the tests can
// also build headers that the reader must refuse.
QByteArray FmtChunk(quint16 tag, quint16 channels, quint32 rate, quint16 bits)
{
    // In unsigned 32 bits, cut to the header's 16-bit field: the hostile cases overflow an int.
    const quint16 align = quint16(quint32(channels) * bits / 8);
    return "fmt " + Le32Bytes(16) + Le16Bytes(tag) + Le16Bytes(channels) + Le32Bytes(rate)
        + Le32Bytes(rate * align) + Le16Bytes(align) + Le16Bytes(bits);
}

// The RIFF size leaves out its own 8-byte header but counts the 4 bytes of "WAVE".
QByteArray Riff(const QByteArray &chunks) { return "RIFF" + Le32Bytes(quint32(4 + chunks.size())) + "WAVE" + chunks; }

} // namespace

TEST(WavWriter, HeaderOnDiskFollowsTheAppendedBytes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.wav");
    const PcmFormat format = AnswerFormat();
    WavWriter writer;
    writer.Create(file, format);
    // The header is on disk before any sample: 12 bytes of RIFF, 24 of fmt and 8 of the data
    // chunk's header.
    EXPECT_EQ(ReadFileBytes(file).size(), 44);
    // Blocks of uneven sizes, some splitting a sample frame.
    const int blocks[] = {4410, 3, 1, 8191, 20000, 1, 44100, 2205, 30001, 7, 60000};
    qint64 appended = 0;
    for (int size : blocks) {
        writer.Append(QByteArray(size, char(0x11)));
        appended += size;
        const QByteArray onDisk = ReadFileBytes(file);
        // A frame is 2 bytes here, so an odd last byte is held back until its partner comes: after
        // 4410 + 3 bytes, 4412 are on disk, and the next single byte completes the frame.
        const qint64 whole = appended - appended % 2;
        EXPECT_EQ(onDisk.size(), 44 + whole) << "after " << appended;
        // The header never claims more than is there, and lags by less than a second.
        EXPECT_LE(Le32(onDisk, 40), whole);
        // Compared as signed 64-bit numbers, because the lower bound starts below zero: 4410 -
        // 44100 is -39690 after the first block.
        EXPECT_GT(qint64(Le32(onDisk, 40)), whole - format.byteRate());
        // The 36 bytes are "WAVE" (4), the fmt chunk (24) and the data chunk's header (8).
        EXPECT_EQ(Le32(onDisk, 4), Le32(onDisk, 40) + 36);
    }
    writer.Finish();
    const QByteArray done = ReadFileBytes(file);
    // The blocks add up to 168919 bytes, so the last one never gets its partner and 168918 must be
    // declared.
    EXPECT_EQ(Le32(done, 40), quint32(appended - appended % 2));
    const WavInfo info = ReadWavInfo(file);
    EXPECT_EQ(info.format.sampleRate, 22050);
    EXPECT_EQ(info.format.channels, 1);
    EXPECT_EQ(info.format.bitsPerSample, 16);
    EXPECT_EQ(info.dataBytes, appended - appended % 2);
    EXPECT_NO_THROW(writer.Finish()); // twice is harmless
}

TEST(WavWriter, FileThatCannotBeCreatedRaises)
{
    QTemporaryDir dir;
    WavWriter writer;
    // Create does not make the missing parent folder; it throws and leaves the writer closed.
    EXPECT_THROW(writer.Create(dir.filePath("missing folder/a.wav"), AnswerFormat()), WavFileError);
    EXPECT_FALSE(writer.isOpen());
}

TEST(WavReader, HeadersOfTheWildAndFilesThatAreNoPcmWave)
{
    QTemporaryDir dir;
    const QByteArray fmt = FmtChunk(1, 2, 44100, 16);
    const QByteArray samples(4000, char(0x22));
    // The accepted cases are 16-bit stereo with 4-byte frames. A declared size is cut to what the
    // file holds (90000 becomes 4000) and then to whole frames (4002 becomes 4000), while a
    // declared size of 0 is believed although samples follow.
    struct Case {
        const char *name;
        QByteArray bytes;
        qint64 dataBytes; // -1: must be rejected
    } cases[] = {
        {"plain", Riff(fmt + "data" + Le32Bytes(4000) + samples), 4000},
        {"list chunk first, odd size padded", Riff(fmt + "LIST" + Le32Bytes(3) + "abc" + QByteArray(1, '\0') + "data" + Le32Bytes(4000) + samples), 4000},
        {"data size beyond the file", Riff(fmt + "data" + Le32Bytes(90000) + samples), 4000},
        {"data size zero (process killed early)", Riff(fmt + "data" + Le32Bytes(0) + samples), 0},
        {"partial last frame", Riff(fmt + "data" + Le32Bytes(4002) + samples + "xy"), 4000},
        {"float samples", Riff(FmtChunk(3, 1, 44100, 32) + "data" + Le32Bytes(4000) + samples), -1},
        {"no fmt before data", Riff("data" + Le32Bytes(4000) + samples), -1},
        {"not RIFF", "RIFX" + Riff(fmt).mid(4), -1},
        {"empty", QByteArray(), -1},
        {"MP3 bytes", QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + samples, -1},
        // Found by fuzzing: the sample rate times the frame size, and the channels times the
        // bits, overflowed an int.
        {"rate 1442849348", QByteArray::fromHex("524946462400000057415645666d74201000000001000100442200560000ac00"
                                                "02001000646174610400000001020304"), -1},
        {"65025 channels of 44048 bits", QByteArray::fromHex("524946462400000057415645666d742010000000010001fe"
                                                             "2256000044ac0000020010ac646174610400000001020304"), -1},
        {"3 channels", Riff(FmtChunk(1, 3, 44100, 16) + "data" + Le32Bytes(4000) + samples), -1},
        {"24 bits", Riff(FmtChunk(1, 1, 44100, 24) + "data" + Le32Bytes(4000) + samples), -1},
        {"rate 4000", Riff(FmtChunk(1, 1, 4000, 16) + "data" + Le32Bytes(4000) + samples), -1},
        {"rate 384000", Riff(FmtChunk(1, 1, 384000, 16) + "data" + Le32Bytes(4000) + samples), -1},
        {"rate 2^32-1", Riff(FmtChunk(1, 1, 0xFFFFFFFFu, 16) + "data" + Le32Bytes(4000) + samples), -1},
    };
    for (const Case &c : cases) {
        const QString file = dir.filePath("case.wav");
        WriteFileBytes(file, c.bytes);
        // A refused file must fail through both entry points, each with its own exception type,
        // and the failed open must leave no device behind for the next case.
        if (c.dataBytes < 0) {
            EXPECT_THROW(ReadWavInfo(file), WavFileError) << c.name;
            EXPECT_THROW(OpenMedia(file), EMyMCIException) << c.name;
            EXPECT_EQ(FDeviceID, 0) << c.name;
            continue;
        }
        WavInfo info;
        EXPECT_NO_THROW(info = ReadWavInfo(file)) << c.name;
        EXPECT_EQ(info.dataBytes, c.dataBytes) << c.name;
        EXPECT_EQ(ReadWavSamples(file).size(), c.dataBytes) << c.name;
        // The length is cut to whole milliseconds: 4000 * 1000 / 176400 is 22.67, so 22 is
        // expected.
        EXPECT_EQ(GetWaveLength(file), int(c.dataBytes * 1000 / (44100 * 4))) << c.name;
    }
}

// Formats no recorder of ours writes are refused with a message that names them; the
// supported ones (1-2 channels, 8 or 16 bits, 8000-192000 Hz) are read and written.
TEST(WavFile, UnsupportedFormatsAreNamedAndRefused)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("format.wav");
    const QByteArray samples(4000, '\0');
    // The rates come in pairs on both sides of each limit. 65025 channels times 44048 bits is
    // 2864221200, which is more than a signed 32-bit int can hold.
    const struct {
        quint16 channels;
        quint32 rate;
        quint16 bits;
        bool supported;
    } cases[] = {
        {1, 8000, 8, true},   {2, 192000, 16, true}, {1, 22050, 16, true}, {0, 22050, 16, false},
        {3, 22050, 16, false}, {1, 22050, 32, false}, {1, 22050, 0, false}, {1, 7999, 16, false},
        {1, 192001, 16, false}, {65025, 22050, 44048, false},
    };
    for (const auto &c : cases) {
        const std::string name = std::to_string(c.channels) + " channels, " + std::to_string(c.rate) + " Hz, "
            + std::to_string(c.bits) + " bits";
        WriteFileBytes(file, Riff(FmtChunk(1, c.channels, c.rate, c.bits) + "data" + Le32Bytes(4000) + samples));
        const PcmFormat format{int(c.rate), int(c.channels), int(c.bits)};
        if (c.supported) {
            EXPECT_EQ(ReadWavInfo(file).format.byteRate(), qint64(c.rate) * c.channels * c.bits / 8) << name;
            EXPECT_NO_THROW(WriteWavFile(file, format, samples)) << name;
            continue;
        }
        // Caught by hand and not with EXPECT_THROW, because the text is checked as well;
        // ADD_FAILURE reports a read that went through and lets the remaining cases run.
        try {
            ReadWavInfo(file);
            ADD_FAILURE() << name << ": read";
        } catch (const WavFileError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("не поддерживается"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::number(c.bits))) << e.message().toStdString();
        }
        EXPECT_THROW(ReadWavSamples(file), WavFileError) << name;
        // The writer has to refuse the format by itself, or it would produce files that the reader
        // then rejects.
        EXPECT_THROW(WriteWavFile(dir.filePath("written.wav"), format, samples), WavFileError) << name;
    }
}

TEST(WaveLength, LengthAndTheErrorsOfItsSteps)
{
    QTemporaryDir dir;
    const QString two = dir.filePath("two.wav");
    // AnswerFormat takes 44100 bytes a second, so this is two seconds of silence.
    WriteWavFile(two, AnswerFormat(), QByteArray(2 * 44100, '\0'));
    EXPECT_EQ(GetWaveLength(two), 2000);
    // GetWaveLength opens the device itself and has to leave it closed, after success here and
    // after the failed open below.
    EXPECT_EQ(FDeviceID, 0);
    EXPECT_EQ(MyError, 0u);

    try {
        GetWaveLength(dir.filePath("missing.wav"));
        FAIL() << "no exception";
    } catch (const EMyMCIException &e) {
        EXPECT_EQ(e.message(), "Open Failed");
        // The message names only the step that failed; the error code stays in MyError for the
        // caller.
        EXPECT_NE(MyError, 0u);
    }
    EXPECT_EQ(FDeviceID, 0);

    // The same steps by hand, in the order they need: open, choose the time format, ask for the
    // length, close.
    OpenMedia(two);
    EXPECT_NE(FDeviceID, 0);
    EXPECT_NO_THROW(SetMediaTimeFormat());
    EXPECT_EQ(GetMediaStatus(MCI_STATUS_LENGTH), 2000u);
    try {
        // An item that GetMediaStatus does not accept raises the error of its own step, even with
        // a file open.
        GetMediaStatus(99);
        FAIL() << "no exception";
    } catch (const EMyMCIException &e) {
        EXPECT_EQ(e.message(), "Status Failed");
    }
    CloseMedia();
    EXPECT_EQ(FDeviceID, 0);
    // Without an open file the steps do nothing.
    EXPECT_NO_THROW(SetMediaTimeFormat());
    EXPECT_EQ(GetMediaStatus(MCI_STATUS_LENGTH), 0u);
    EXPECT_NO_THROW(CloseMedia());
}

TEST(WavFile, PathLongerThanTheSystemLimit)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    const QString component = QString(100, QChar(u'ж'));
    QString path = base;
    const QString saved = QDir::currentPath();
    // The working directory belongs to the whole process, so it is saved above and put back before
    // the file is written; the write and the reads then depend on the full path alone.
    ASSERT_TRUE(QDir::setCurrent(base));
    for (int i = 0; i < 24; ++i) { // 24 × 100 two-byte characters: beyond 4096 bytes
        // The tree is made one level at a time from inside, since the system refuses a single path
        // this long. Each name is 200 bytes, and 24 of them with their slashes make 4824.
        ASSERT_TRUE(QDir().mkdir(component));
        ASSERT_TRUE(QDir::setCurrent(component));
        path += "/" + component;
    }
    QDir::setCurrent(saved);
    const QString file = path + "/Answer1.wav";
    ASSERT_GT(file.toUtf8().size(), 4096);
    // 22050 bytes are half a second in this format, hence 500 ms.
    WriteWavFile(file, AnswerFormat(), QByteArray(22050, '\0'));
    EXPECT_EQ(GetWaveLength(file), 500);
    EXPECT_EQ(ReadWavSamples(file).size(), 22050);
    // QTemporaryDir cannot remove so deep a tree; rm can.
    QProcess::execute("rm", {"-rf", "--", base + "/" + component});
}
