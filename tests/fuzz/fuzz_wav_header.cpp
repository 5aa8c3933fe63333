// The WAV reader (ReadWavInfo, ReadWavSamples): any file gives its facts or WavFileError, and
// the data it names lies within the file, in whole frames.
#include "FuzzSupport.h"
#include "WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = fuzz::FreshFolder() + QStringLiteral("/Answer1.wav");
    fuzz::WriteFile(file, fuzz::Bytes(data, size));
    try {
        const audio::WavInfo info = audio::ReadWavInfo(file);
        const auto detail = QStringLiteral("offset %1, bytes %2").arg(info.dataOffset).arg(info.dataBytes);
        FUZZ_CHECK(info.dataOffset >= 12 && info.dataOffset <= qint64(size), detail);
        FUZZ_CHECK(info.dataBytes >= 0 && info.dataOffset + info.dataBytes <= qint64(size), detail);
        FUZZ_CHECK(info.format.blockAlign() > 0 && info.dataBytes % info.format.blockAlign() == 0, detail);
        FUZZ_CHECK(info.durationMs() >= 0, detail);
        audio::WavInfo parsed;
        const QByteArray samples = audio::ReadWavSamples(file, &parsed);
        FUZZ_CHECK(samples.size() == parsed.dataBytes, detail);
    } catch (const audio::WavFileError &) {
    }
    return 0;
}
