#pragma once
// Devices as the media library sees them, from the sound back end module. Only the module and
// tests that link it directly use this header; the programs reach sound through AudioDevices.h.
#include "AudioBackend.h"
#include "AudioDevices.h"

#include <QAudioDevice>

#if defined(_WIN32)
#  if defined(ORVIK_AUDIO_BACKEND_BUILD)
#    define ORVIK_AUDIO_BACKEND_API __declspec(dllexport)
#  else
#    define ORVIK_AUDIO_BACKEND_API __declspec(dllimport)
#  endif
#else
#  define ORVIK_AUDIO_BACKEND_API __attribute__((visibility("default")))
#endif

namespace audio {

// The QAudioDevice of the current default source or sink (a null device when there is none).
ORVIK_AUDIO_BACKEND_API QAudioDevice DefaultInputDevice();
ORVIK_AUDIO_BACKEND_API QAudioDevice DefaultOutputDevice();

// The sound server's side of AudioDevices.h, inside the module.
namespace pulse {
backend::Devices &Devices();
// The device of `devices` whose id is the server's device `name`; `fallback` when Qt does not
// know it, a null device for no name.
QAudioDevice MatchQtDevice(const QList<QAudioDevice> &devices, const QString &name,
                           const QAudioDevice &fallback);
} // namespace pulse

} // namespace audio
