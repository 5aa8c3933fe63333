#include "WavFile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(p[i]);
    return v;
}
quint16 GetLe16(const char *p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }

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

// open(2) for a path of any length: paths longer than PATH_MAX are opened component by
// component relative to their folders.
int OpenAnyLength(const QString &path, int flags, mode_t mode)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() < PATH_MAX - 1)
        return ::open(encoded.constData(), flags | O_CLOEXEC, mode);
    const QList<QByteArray> parts = encoded.split('/');
    int dir = ::open(encoded.startsWith('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        const int next = ::openat(dir, parts[i].constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int saved = errno;
        ::close(dir);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        dir = next;
    }
    const int fd = ::openat(dir, parts.last().constData(), flags | O_CLOEXEC, mode);
    const int saved = errno;
    ::close(dir);
    errno = saved;
    return fd;
}

bool WriteAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool PWriteAll(int fd, const char *data, qint64 size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

QByteArray ReadAllFd(int fd)
{
    QByteArray out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

PcmFormat AnswerFormat() { return PcmFormat{22050, 1, 16}; }

WavWriter::~WavWriter()
{
    try {
        Finish();
    } catch (...) {
    }
}

void WavWriter::Create(const QString &path, const PcmFormat &format)
{
    Finish();
    m_path = path;
    m_format = format;
    m_dataBytes = 0;
    m_sizesWrittenAt = 0;
    m_partialFrame.clear();
    m_fd = OpenAnyLength(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (m_fd < 0)
        throw WavFileError(QStringLiteral("Не удалось создать файл %1: %2").arg(path, ErrnoText()));
    const QByteArray h = Header(m_format, 0);
    if (!WriteAll(m_fd, h.constData(), h.size())) {
        const QString why = ErrnoText();
        ::close(m_fd);
        m_fd = -1;
        throw WavFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(path, why));
    }
}

void WavWriter::Append(const char *data, qint64 size)
{
    if (m_fd < 0 || size <= 0)
        return;
    const int frame = m_format.blockAlign();
    if (!m_partialFrame.isEmpty() || size % frame != 0) {
        // Keep whole sample frames in the file; the rest waits for the next block.
        m_partialFrame.append(data, size);
        const qint64 whole = m_partialFrame.size() - m_partialFrame.size() % frame;
        if (whole > 0 && !WriteAll(m_fd, m_partialFrame.constData(), whole))
            throw WavFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(m_path, ErrnoText()));
        m_dataBytes += whole;
        m_partialFrame.remove(0, whole);
    } else {
        if (!WriteAll(m_fd, data, size))
            throw WavFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(m_path, ErrnoText()));
        m_dataBytes += size;
    }
    if (m_dataBytes - m_sizesWrittenAt >= m_format.byteRate() / 4)
        WriteSizes();
}

void WavWriter::WriteSizes()
{
    char riff[4], data[4];
    PutLe32(riff, quint32(36 + m_dataBytes));
    PutLe32(data, quint32(m_dataBytes));
    if (!PWriteAll(m_fd, riff, 4, 4) || !PWriteAll(m_fd, data, 4, 40))
        throw WavFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(m_path, ErrnoText()));
    m_sizesWrittenAt = m_dataBytes;
}

void WavWriter::Finish()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    bool ok = true;
    QString why;
    try {
        WriteSizes();
    } catch (const WavFileError &e) {
        ok = false;
        why = e.message();
    }
    if (::fsync(fd) != 0 && errno != EINVAL && ok) {
        ok = false;
        why = QStringLiteral("Не удалось записать файл %1: %2").arg(m_path, ErrnoText());
    }
    ::close(fd);
    m_fd = -1;
    m_partialFrame.clear();
    if (!ok)
        throw WavFileError(why);
}

qint64 WavWriter::durationMs() const
{
    return m_format.byteRate() > 0 ? m_dataBytes * 1000 / m_format.byteRate() : 0;
}

qint64 WavInfo::durationMs() const
{
    return format.byteRate() > 0 ? dataBytes * 1000 / format.byteRate() : 0;
}

namespace {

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
            if (size < 16 || pos + 8 + 16 > bytes.size())
                throw bad();
            if (GetLe16(chunk + 8) != 1)
                throw bad(); // not PCM
            info.format.channels = GetLe16(chunk + 10);
            info.format.sampleRate = int(GetLe32(chunk + 12));
            info.format.bitsPerSample = GetLe16(chunk + 22);
            if (info.format.channels <= 0 || info.format.sampleRate <= 0
                || info.format.bitsPerSample <= 0 || info.format.bitsPerSample % 8 != 0)
                throw bad();
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                throw bad();
            info.dataOffset = pos + 8;
            info.dataBytes = qMin(size, bytes.size() - info.dataOffset);
            info.dataBytes -= info.dataBytes % info.format.blockAlign();
            return info;
        }
        pos += 8 + size + (size & 1);
    }
    throw bad();
}

QByteArray ReadWhole(const QString &path)
{
    const int fd = OpenAnyLength(path, O_RDONLY, 0);
    if (fd < 0)
        throw WavFileError(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, ErrnoText()));
    QByteArray bytes = ReadAllFd(fd);
    ::close(fd);
    return bytes;
}

} // namespace

WavInfo ReadWavInfo(const QString &path)
{
    // The header and the chunks before the data are small; read only the start of the file,
    // and the file's size for the data length.
    const int fd = OpenAnyLength(path, O_RDONLY, 0);
    if (fd < 0)
        throw WavFileError(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, ErrnoText()));
    struct stat st {};
    ::fstat(fd, &st);
    QByteArray head(qMin<qint64>(st.st_size, 65536), '\0');
    qint64 got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, size_t(head.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    head.truncate(got);
    WavInfo info = ParseWav(path, head);
    info.dataBytes = qMin(qint64(GetLe32(head.constData() + info.dataOffset - 4)),
                          qint64(st.st_size) - info.dataOffset);
    info.dataBytes -= info.dataBytes % info.format.blockAlign();
    return info;
}

QByteArray ReadWavSamples(const QString &path, WavInfo *info)
{
    const QByteArray bytes = ReadWhole(path);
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
    writer.Finish();
}

bool WriteAnswerStart(const QString &path)
{
    const PcmFormat format = AnswerFormat();
    try {
        WriteWavFile(path, format, QByteArray(format.sampleRate / 1000 * format.blockAlign(), '\0'));
    } catch (const WavFileError &) {
        return false;
    }
    return true;
}

} // namespace audio
