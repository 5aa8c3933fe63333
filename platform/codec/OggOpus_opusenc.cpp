/*
 * Encodes a 16-bit WAV file to Ogg Opus with libopusenc. The samples are loaded whole, the output
 * file is created, and the encoder then opens it by name, takes all frames in one call and is
 * drained. Once the output exists, an encoder error removes it again, and the unique_ptr deleters
 * free the library's objects on every way out.
 */
#include "OggOpus.h"

#include "WavFile.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <opus/opusenc.h>
#include <vector>

namespace {

struct CommentsDeleter {
    void operator()(OggOpusComments *c) const { ope_comments_destroy(c); }
};
struct EncoderDeleter {
    void operator()(OggOpusEnc *e) const { ope_encoder_destroy(e); }
};

QString Failure(const QString &oggPath, int error)
{
    return QStringLiteral("Не удалось сохранить файл \"%1\": %2")
        .arg(QFileInfo(oggPath).fileName(), QString::fromUtf8(ope_strerror(error)));
}

} // namespace

void EncodeOggOpus(const QString &wavPath, const QString &oggPath, const QString &title)
{
    // exists() follows links and is false for one whose target is gone, so links are tested
    // separately.
    if (QFileInfo::exists(oggPath) || QFileInfo(oggPath).isSymLink())
        throw EncodeError(QStringLiteral("Файл \"%1\" уже существует.").arg(oggPath));
    audio::WavInfo info;
    const QByteArray bytes = audio::ReadWavSamples(wavPath, &info, false); // answers: never through a link
    const audio::PcmFormat &format = info.format;
    // The WAV reader also accepts 8-bit files, but the samples are passed on below as 16-bit
    // integers.
    if (format.bitsPerSample != 16 || format.channels < 1 || format.channels > 2)
        throw EncodeError(QStringLiteral("Файл \"%1\" записан в неподдерживаемом формате.").arg(wavPath));

    std::unique_ptr<OggOpusComments, CommentsDeleter> comments(ope_comments_create());
    if (!comments)
        throw EncodeError(Failure(oggPath, OPE_ALLOC_FAIL));
    ope_comments_add(comments.get(), "TITLE", title.toUtf8().constData());
    int error = OPE_OK;
    // ope_encoder_create_file opens with fopen("wb"): make the file ourselves first, exclusively,
    // so that nothing standing at that name (a link planted there) is written through.
    {
        // The block closes this handle before the library opens the same name.
        QFile file(oggPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw EncodeError(QStringLiteral("Не удалось создать файл \"%1\": %2").arg(oggPath, file.errorString()));
    }
    std::unique_ptr<OggOpusEnc, EncoderDeleter> encoder(ope_encoder_create_file(
        QFile::encodeName(oggPath).constData(), comments.get(), format.sampleRate, format.channels, 0, &error));
    if (!encoder) {
        QFile::remove(oggPath);
        throw EncodeError(Failure(oggPath, error));
    }
    ope_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(kOpusSpeechBitrate));
    ope_encoder_ctl(encoder.get(), OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    const auto *pcm = reinterpret_cast<const opus_int16 *>(bytes.constData());
    // A frame counts one sample per channel: 44100 bytes are 22050 frames in mono, 11025 in
    // stereo. The reader's size limit of about 40 MB keeps the count within int.
    const int frames = int(bytes.size() / format.blockAlign());
    error = frames > 0 ? ope_encoder_write(encoder.get(), pcm, frames) : OPE_OK;
    if (error == OPE_OK)
        error = ope_encoder_drain(encoder.get());
    // Destroyed before the removal, since the encoder may still hold the file open after an error
    // and Windows does not delete a file opened that way.
    encoder.reset();
    if (error != OPE_OK) {
        QFile::remove(oggPath);
        throw EncodeError(Failure(oggPath, error));
    }
}
