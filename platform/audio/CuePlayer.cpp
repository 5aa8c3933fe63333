#include "CuePlayer.h"

#include "AudioBackend.h"
#include "WavFile.h"

namespace audio {

void StopCue()
{
    // Nothing can sound before the sound module is loaded.
    if (backend::Backend *sound = backend::IfLoaded())
        sound->StopCue();
}

void PlayCueFile(const QString &path, bool wait)
{
    StopCue();
    qint64 lengthMs = 0;
    try {
        lengthMs = ReadWavInfo(path).durationMs();
    } catch (const WavFileError &) {
        return; // a missing cue is not reported
    }
    if (backend::Backend *sound = backend::Get())
        sound->PlayCue(path, lengthMs, wait);
}

} // namespace audio
