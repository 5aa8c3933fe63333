// Ogg Opus on libopusenc (with libopus). The library is loaded at the first encoding, not at
// the program's start; its header serves only the build.
#include "OggOpus.h"

#include "SharedLibrary.h"

#include "WavFile.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <opus/opusenc.h>
#include <vector>

namespace {

// libopusenc's functions, from the library loaded by its stable name.
struct OpusEncLibrary {
    decltype(&::ope_comments_add) ope_comments_add = nullptr;
    decltype(&::ope_comments_create) ope_comments_create = nullptr;
    decltype(&::ope_comments_destroy) ope_comments_destroy = nullptr;
    decltype(&::ope_encoder_create_file) ope_encoder_create_file = nullptr;
    decltype(&::ope_encoder_ctl) ope_encoder_ctl = nullptr;
    decltype(&::ope_encoder_destroy) ope_encoder_destroy = nullptr;
    decltype(&::ope_encoder_drain) ope_encoder_drain = nullptr;
    decltype(&::ope_encoder_write) ope_encoder_write = nullptr;
    decltype(&::ope_strerror) ope_strerror = nullptr;
};

// The loaded library; throws EncodeError when it is missing or lacks a function.
const OpusEncLibrary &Opus()
{
    static shlib::SharedLibrary library("libopusenc.so.0");
    static OpusEncLibrary opus;
    const bool loaded = library.Load([](shlib::SharedLibrary &l) {
#define RESOLVE(name) l.Resolve(#name, opus.name)
        return RESOLVE(ope_comments_add)
            && RESOLVE(ope_comments_create)
            && RESOLVE(ope_comments_destroy)
            && RESOLVE(ope_encoder_create_file)
            && RESOLVE(ope_encoder_ctl)
            && RESOLVE(ope_encoder_destroy)
            && RESOLVE(ope_encoder_drain)
            && RESOLVE(ope_encoder_write)
            && RESOLVE(ope_strerror);
#undef RESOLVE
    });
    if (!loaded)
        throw EncodeError(QStringLiteral("Не удалось загрузить библиотеку кодека Opus %1: %2")
                              .arg(QString::fromStdString(library.Name()),
                                   QString::fromLocal8Bit(library.Error())));
    return opus;
}

struct CommentsDeleter {
    void operator()(OggOpusComments *c) const { Opus().ope_comments_destroy(c); }
};
struct EncoderDeleter {
    void operator()(OggOpusEnc *e) const { Opus().ope_encoder_destroy(e); }
};

QString Failure(const QString &oggPath, int error)
{
    return QStringLiteral("Не удалось сохранить файл \"%1\": %2")
        .arg(QFileInfo(oggPath).fileName(), QString::fromUtf8(Opus().ope_strerror(error)));
}

} // namespace

void EncodeOggOpus(const QString &wavPath, const QString &oggPath, const QString &title)
{
    if (QFileInfo::exists(oggPath) || QFileInfo(oggPath).isSymLink())
        throw EncodeError(QStringLiteral("Файл \"%1\" уже существует.").arg(oggPath));
    audio::WavInfo info;
    const QByteArray bytes = audio::ReadWavSamples(wavPath, &info);
    const audio::PcmFormat &format = info.format;
    if (format.bitsPerSample != 16 || format.channels < 1 || format.channels > 2)
        throw EncodeError(QStringLiteral("Файл \"%1\" записан в неподдерживаемом формате.").arg(wavPath));

    std::unique_ptr<OggOpusComments, CommentsDeleter> comments(Opus().ope_comments_create());
    if (!comments)
        throw EncodeError(Failure(oggPath, OPE_ALLOC_FAIL));
    Opus().ope_comments_add(comments.get(), "TITLE", title.toUtf8().constData());
    int error = OPE_OK;
    // ope_encoder_create_file opens with fopen("wb"): make the file ourselves first, exclusively,
    // so that nothing standing at that name (a link planted there) is written through.
    {
        QFile file(oggPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw EncodeError(QStringLiteral("Не удалось создать файл \"%1\": %2").arg(oggPath, file.errorString()));
    }
    std::unique_ptr<OggOpusEnc, EncoderDeleter> encoder(Opus().ope_encoder_create_file(
        QFile::encodeName(oggPath).constData(), comments.get(), format.sampleRate, format.channels, 0, &error));
    if (!encoder) {
        QFile::remove(oggPath);
        throw EncodeError(Failure(oggPath, error));
    }
    Opus().ope_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(kOpusSpeechBitrate));
    Opus().ope_encoder_ctl(encoder.get(), OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    const auto *pcm = reinterpret_cast<const opus_int16 *>(bytes.constData());
    const int frames = int(bytes.size() / format.blockAlign());
    error = frames > 0 ? Opus().ope_encoder_write(encoder.get(), pcm, frames) : OPE_OK;
    if (error == OPE_OK)
        error = Opus().ope_encoder_drain(encoder.get());
    encoder.reset();
    if (error != OPE_OK) {
        QFile::remove(oggPath);
        throw EncodeError(Failure(oggPath, error));
    }
}
