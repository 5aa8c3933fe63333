#pragma once
// How much of a recorded answer is speech: a plain energy detector whose noise floor is taken
// from the recording itself, and a peak envelope for drawing the answer as a waveform strip.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

struct SpeechSpan {
    qint64 startMs = 0;
    qint64 endMs = 0;
};

struct SpeechAnalysis {
    qint64 totalMs = 0;
    qint64 speechMs = 0;
    std::vector<SpeechSpan> spans; // in time order, not overlapping
};

// Finds the spoken stretches of mono 16-bit PCM. The signal is cut into 20 ms frames; the noise
// floor is a low percentile of the frames' energies; a frame is loud when it stands well above
// that floor and above an absolute minimum. A stretch starts after two loud frames in a row and
// lasts until a short hangover after the last loud frame, so the pauses between words stay inside it.
SpeechAnalysis AnalyseSpeech(const int16_t *samples, std::size_t count, int sampleRate);

// The peak level (0..1) of each of `buckets` equal slices of the samples.
std::vector<float> WaveformPeaks(const int16_t *samples, std::size_t count, int buckets);

// "речь m:ss" for a talk time in milliseconds (whole seconds).
QString FormatTalkTime(qint64 milliseconds);
