#pragma once
// Compresses a recorded answer (PCM WAV) into an Ogg Opus file, the format every current
// browser and player plays, at a bit rate meant for speech.
#include "Errors.h"

#include <QString>

class EncodeError : public OrvikError {
public:
    using OrvikError::OrvikError;
};

// Speech bit rate of the compressed answers, in bits per second.
constexpr int kOpusSpeechBitrate = 24000;

// Writes `oggPath` (replacing nothing: the file must not exist) from the WAV file `wavPath`.
// `title` goes into the file's tags. Raises EncodeError; a failed encoding leaves no file.
void EncodeOggOpus(const QString &wavPath, const QString &oggPath, const QString &title);
