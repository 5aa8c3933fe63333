#pragma once
// RIFF/WAVE PCM files of our own: a streaming writer that keeps the header valid while it
// records, and a reader of the header and sample data.
#include "DurableFile.h"
#include "Errors.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace audio {

// A WAV file that cannot be created, written or read.
class WavFileError : public OrvikError {
public:
    enum class Problem { Other, DiskFull, TooLarge };
    explicit WavFileError(const QString &message, Problem problem = Problem::Other)
        : OrvikError(message), m_problem(problem)
    {
    }
    // The disk (or the account's quota, or the file size limit) is full.
    bool diskFull() const { return m_problem == Problem::DiskFull; }
    // A file to read is larger than an answer can be.
    bool tooLarge() const { return m_problem == Problem::TooLarge; }

private:
    Problem m_problem;
};

struct PcmFormat {
    int sampleRate = 22050;
    int channels = 1;
    int bitsPerSample = 16;
    // In 64 bits: a header read from a file may hold any values.
    qint64 blockAlign() const { return qint64(channels) * bitsPerSample / 8; }
    qint64 byteRate() const { return qint64(sampleRate) * blockAlign(); }
    // A format that our recorders write and the reader takes: 1 or 2 channels, 8 or 16 bits,
    // 8000 to 192000 samples a second.
    bool supported() const;
};

// The format of the answer files: PCM, 16-bit, mono, 22050 Hz.
PcmFormat AnswerFormat();

// Writes samples straight to the file (a durable file: no user-space buffer), so that whatever was appended is
// in the file even when the process dies. The RIFF and data sizes are rewritten whenever a
// quarter of a second of audio has been appended since the last rewrite, and on Finish().
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter &) = delete;
    WavWriter &operator=(const WavWriter &) = delete;

    // Creates (or truncates) the file and writes the 44-byte header. Raises WavFileError (also
    // for a format that is not supported()).
    void Create(const QString &path, const PcmFormat &format);
    // Appends sample bytes (a trailing part of a sample frame is kept for the next call).
    void Append(const char *data, qint64 size);
    void Append(const QByteArray &data) { Append(data.constData(), data.size()); }
    // Rewrites the sizes, flushes to disk and closes. Safe to call twice.
    void Finish();
    bool isOpen() const { return m_file.isOpen(); }
    qint64 dataBytes() const { return m_dataBytes; }
    // Milliseconds of audio appended so far.
    qint64 durationMs() const;
    const PcmFormat &format() const { return m_format; }

private:
    void WriteSizes();
    void Write(const char *data, qint64 size);
    files::DurableFile m_file;
    QString m_path;
    PcmFormat m_format;
    qint64 m_dataBytes = 0;
    qint64 m_sizesWrittenAt = 0;
    QByteArray m_partialFrame;
};

// Header facts of a PCM WAV file.
struct WavInfo {
    PcmFormat format;
    qint64 dataOffset = 0;
    qint64 dataBytes = 0; // clipped to what the file really holds
    qint64 durationMs() const;
};

// Reads the header of a PCM WAV file. Raises WavFileError when the file is missing, is not
// a PCM RIFF/WAVE file, or holds a format that is not supported().
WavInfo ReadWavInfo(const QString &path);
// The most a WAV file read whole may hold: 15 minutes of an answer (22050 Hz, 16-bit, mono), more
// than the longest answer of a run with doubled time. A larger file is refused (TooLarge).
inline constexpr qint64 kMaxWavReadBytes = 44 + 15 * 60 * 22050 * 2;
// The sample bytes of a PCM WAV file of at most kMaxWavReadBytes. With `followLinks` false a
// link is refused (answers in record folders made by other accounts or computers).
QByteArray ReadWavSamples(const QString &path, WavInfo *info = nullptr, bool followLinks = true);
// A whole WAV file holding `samples` in `format` (used for short files and tests).
void WriteWavFile(const QString &path, const PcmFormat &format, const QByteArray &samples);
// A new answer file: one millisecond of silence in the answer format, recorded over later.
// False when the file cannot be written (the recorder's open then reports it).
bool WriteAnswerStart(const QString &path);

} // namespace audio
