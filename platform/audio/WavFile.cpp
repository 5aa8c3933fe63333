/*
 * Writes and reads PCM WAV files. On the writing side Create puts down a header with zero data
 * length, Append adds whole sample frames and patches the size fields from time to time, and
 * Finish patches them once more, syncs and closes. On the reading side one chunk walker serves
 * both entry points: ReadWavInfo hands it the head of the file and then corrects the data length
 * by the real file size, while ReadWavSamples hands it the whole file. Errors of the file layer
 * leave here as WavFileError.
 */
#include "WavFile.h"

#include <cstring>
#include <limits>

namespace audio {

namespace {

void PutLe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
void PutLe16(char *p, quint16 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}
quint32 GetLe32(const char *p)
{
    // Built from the highest byte down. The cast to quint8 keeps a byte such as 0x80 from being
    // sign-extended over the bits above it.
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(p[i]);
    return v;
}
quint16 GetLe16(const char *p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }

// The fmt chunk starts at 12 and the data chunk at 36, so the RIFF size, which leaves out the
// first 8 bytes, is 36 + dataBytes. WriteSizes patches offsets 4 and 40 of this layout; change
// them together.
QByteArray Header(const PcmFormat &f, qint64 dataBytes)
{
    QByteArray h(44, '\0');
    char *p = h.data();
    std::memcpy(p, "RIFF", 4);
    PutLe32(p + 4, quint32(36 + dataBytes));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    PutLe32(p + 16, 16);
    PutLe16(p + 20, 1); // PCM
    PutLe16(p + 22, quint16(f.channels));
    PutLe32(p + 24, quint32(f.sampleRate));
    PutLe32(p + 28, quint32(f.byteRate()));
    PutLe16(p + 32, quint16(f.blockAlign()));
    PutLe16(p + 34, quint16(f.bitsPerSample));
    std::memcpy(p + 36, "data", 4);
    PutLe32(p + 40, quint32(dataBytes));
    return h;
}

} // namespace

PcmFormat AnswerFormat() { return PcmFormat{22050, 1, 16}; }

bool PcmFormat::supported() const
{
    return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16)
        && sampleRate >= 8000 && sampleRate <= 192000;
}

namespace {
QString UnsupportedFormat(const QString &path, const PcmFormat &f)
{
    return QStringLiteral("Формат звука в файле %1 не поддерживается (каналов: %2, бит на отсчёт: %3, "
                          "частота %4 Гц); поддерживаются 1 или 2 канала, 8 или 16 бит, "
                          "от 8000 до 192000 Гц")
        .arg(path)
        .arg(f.channels)
        .arg(f.bitsPerSample)
        .arg(f.sampleRate);
}
} // namespace

WavWriter::~WavWriter()
{
    // An exception leaving a destructor would end the program, so an error is dropped here. A
    // caller that needs to know calls Finish itself.
    try {
        Finish();
    } catch (...) {
    }
}

void WavWriter::Create(const QString &path, const PcmFormat &format)
{
    // A writer can be reused: a file still open is completed under its old path and format, before
    // those members are overwritten.
    Finish();
    if (!format.supported())
        throw WavFileError(UnsupportedFormat(path, format));
    m_path = path;
    m_format = format;
    m_dataBytes = 0;
    m_sizesWrittenAt = 0;
    m_partialFrame.clear();
    try {
        m_file.Create(path);
    } catch (const files::DurableFileError &e) {
        throw WavFileError(QStringLiteral("Не удалось создать файл %1: %2").arg(path, e.message()));
    }
    const QByteArray h = Header(m_format, 0);
    try {
        m_file.Append(h.constData(), h.size());
    } catch (const files::DurableFileError &e) {
        // Left open, the writer would let a later Append put samples behind an incomplete header.
        m_file.Close();
        throw WavFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(path, e.message()));
    }
}

void WavWriter::Append(const char *data, qint64 size)
{
    if (!m_file.isOpen() || size <= 0)
        return;
    const qint64 frame = m_format.blockAlign();
    // Once a remainder waits, even a block of whole frames goes through the buffer, or it would
    // land ahead of the older bytes. With 2-byte frames, a 3-byte block writes 2 and keeps 1; a
    // 4-byte block after it makes 5, writes 4 and keeps 1.
    if (!m_partialFrame.isEmpty() || size % frame != 0) {
        // Keep whole sample frames in the file; the rest waits for the next block.
        m_partialFrame.append(data, size);
        const qint64 whole = m_partialFrame.size() - m_partialFrame.size() % frame;
        if (whole > 0)
            Write(m_partialFrame.constData(), whole);
        // Counted after Write has returned, so the header does not claim bytes whose write failed.
        m_dataBytes += whole;
        m_partialFrame.remove(0, whole);
    } else {
        Write(data, size);
        m_dataBytes += size;
    }
    // In the answer format the byte rate is 44100, so the sizes are due after 11025 new bytes,
    // which with 2-byte frames means 11026.
    if (m_dataBytes - m_sizesWrittenAt >= m_format.byteRate() / 4)
        WriteSizes();
}

void WavWriter::WriteSizes()
{
    char riff[4], data[4];
    PutLe32(riff, quint32(36 + m_dataBytes));
    PutLe32(data, quint32(m_dataBytes));
    try {
        m_file.WriteAt(4, riff, 4);
        m_file.WriteAt(40, data, 4);
    } catch (const files::DurableFileError &e) {
        throw WavFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(m_path, e.message()),
                           e.diskFull() ? WavFileError::Problem::DiskFull : WavFileError::Problem::Other);
    }
    // Moved only when both fields are written; after a failure the next Append that adds data
    // tries again.
    m_sizesWrittenAt = m_dataBytes;
}

void WavWriter::Write(const char *data, qint64 size)
{
    try {
        m_file.Append(data, size);
    } catch (const files::DurableFileError &e) {
        throw WavFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(m_path, e.message()),
                           e.diskFull() ? WavFileError::Problem::DiskFull : WavFileError::Problem::Other);
    }
}

// Tries every step even when an earlier one failed, so the file is closed in any case, and then
// raises the first error. An incomplete frame still waiting is discarded.
void WavWriter::Finish()
{
    if (!m_file.isOpen())
        return;
    bool ok = true;
    QString why;
    try {
        WriteSizes();
    } catch (const WavFileError &e) {
        ok = false;
        why = e.message();
    }
    try {
        m_file.Sync();
    } catch (const files::DurableFileError &e) {
        if (ok)
            why = QStringLiteral("Не удалось записать файл %1: %2").arg(m_path, e.message());
        ok = false;
    }
    m_file.Close();
    m_partialFrame.clear();
    if (!ok)
        throw WavFileError(why);
}

qint64 WavWriter::durationMs() const
{
    // Rounds down: 11026 bytes at 44100 a second give 250 ms. The count survives Finish, so the
    // length can still be asked for after closing.
    return m_format.byteRate() > 0 ? m_dataBytes * 1000 / m_format.byteRate() : 0;
}

qint64 WavInfo::durationMs() const
{
    return format.byteRate() > 0 ? dataBytes * 1000 / format.byteRate() : 0;
}

namespace {

// Walks the chunks after the 12-byte RIFF header and stops at the first data chunk. The bytes may
// be just the start of a file, so dataBytes here covers no more than was passed in.
WavInfo ParseWav(const QString &path, const QByteArray &bytes)
{
    const auto bad = [&] {
        return WavFileError(QStringLiteral("Файл %1 не является звуковым файлом WAV").arg(path));
    };
    if (bytes.size() < 12 || std::memcmp(bytes.constData(), "RIFF", 4) != 0
        || std::memcmp(bytes.constData() + 8, "WAVE", 4) != 0)
        throw bad();
    WavInfo info;
    bool haveFormat = false;
    qint64 pos = 12;
    while (pos + 8 <= bytes.size()) {
        const char *chunk = bytes.constData() + pos;
        const qint64 size = GetLe32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below end 24 bytes into the chunk. A longer fmt chunk is accepted
            // and its extra bytes are skipped.
            if (size < 16 || pos + 8 + 16 > bytes.size())
                throw bad();
            if (GetLe16(chunk + 8) != 1)
                throw bad(); // not PCM
            info.format.channels = GetLe16(chunk + 10);
            const quint32 rate = GetLe32(chunk + 12);
            // A rate beyond the int range would turn negative; clamped, it still fails supported()
            // and reads sensibly in the message.
            info.format.sampleRate = int(qMin(rate, quint32(std::numeric_limits<int>::max())));
            info.format.bitsPerSample = GetLe16(chunk + 22);
            if (!info.format.supported())
                throw WavFileError(UnsupportedFormat(path, info.format));
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Without this, samples would be measured by the defaults of PcmFormat instead of the
            // file's own format.
            if (!haveFormat)
                throw bad();
            info.dataOffset = pos + 8;
            info.dataBytes = qMin(size, bytes.size() - info.dataOffset);
            // Drops a cut-off last frame: 7 bytes of 16-bit stereo become 4.
            info.dataBytes -= info.dataBytes % info.format.blockAlign();
            return info;
        }
        // Chunks are padded to an even length, so a size of 5 advances by 14. In 64 bits a huge
        // size ends the loop instead of wrapping around.
        pos += 8 + size + (size & 1);
    }
    throw bad();
}

QByteArray ReadWhole(const QString &path, bool followLinks)
{
    try {
        return files::ReadWholeFile(path, kMaxWavReadBytes, followLinks);
    } catch (const files::DurableFileError &e) {
        throw WavFileError(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, e.message()),
                           e.tooLarge() ? WavFileError::Problem::TooLarge : WavFileError::Problem::Other);
    }
}

} // namespace

WavInfo ReadWavInfo(const QString &path)
{
    // The header and the chunks before the data are small; read only the start of the file,
    // and the file's size for the data length.
    files::FileHead file;
    try {
        file = files::ReadFileHead(path, 65536);
    } catch (const files::DurableFileError &e) {
        throw WavFileError(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, e.message()));
    }
    const QByteArray &head = file.bytes;
    WavInfo info = ParseWav(path, head);
    // ParseWav clipped the length to the head. The size field sits in the 4 bytes before the data,
    // so it is read again and clipped to the whole file.
    info.dataBytes = qMin(qint64(GetLe32(head.constData() + info.dataOffset - 4)),
                          file.size - info.dataOffset);
    info.dataBytes -= info.dataBytes % info.format.blockAlign();
    return info;
}

QByteArray ReadWavSamples(const QString &path, WavInfo *info, bool followLinks)
{
    const QByteArray bytes = ReadWhole(path, followLinks);
    const WavInfo parsed = ParseWav(path, bytes);
    if (info)
        *info = parsed;
    return bytes.mid(parsed.dataOffset, parsed.dataBytes);
}

void WriteWavFile(const QString &path, const PcmFormat &format, const QByteArray &samples)
{
    WavWriter writer;
    writer.Create(path, format);
    writer.Append(samples);
    // Called openly because the destructor would swallow the error.
    writer.Finish();
}

bool WriteAnswerStart(const QString &path)
{
    const PcmFormat format = AnswerFormat();
    try {
        // Integer division gives 22 frames of 2 bytes, 44 zero bytes; zero is silence in 16-bit
        // PCM.
        WriteWavFile(path, format, QByteArray(format.sampleRate / 1000 * format.blockAlign(), '\0'));
    } catch (const WavFileError &) {
        return false;
    }
    return true;
}

} // namespace audio
