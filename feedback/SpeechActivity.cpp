/*
 * Measures speech in 16-bit samples, draws their peak envelope and formats the talk time.
 * AnalyseSpeech computes the level of every whole frame first, because its threshold depends on
 * the entire recording, then walks the frames once in time order to open and close stretches. The
 * functions keep no state between calls and only read the samples.
 */
#include "SpeechActivity.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFrameMs = 20;
// A frame counts as loud this far above the file's noise floor...
constexpr double kAboveFloorDb = 12.0;
// ...and above this level, so that a silent microphone's faint hiss is never speech.
constexpr double kMinimumSpeechDb = -52.0;
// The floor is this percentile of the frame energies: the quiet part of any recording.
constexpr double kFloorPercentile = 0.10;
constexpr int kOnsetFrames = 2;     // 40 ms of loud frames start a stretch
constexpr int kHangoverFrames = 15; // 300 ms after the last loud frame end it

// Level in dB relative to full scale. The 1e-12 keeps the logarithm finite: a frame of zeros gives
// -120 dB. n must not be 0.
double FrameDb(const int16_t *frame, std::size_t n)
{
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += double(frame[i]) * frame[i];
    const double meanSquare = sum / (double(n) * 32768.0 * 32768.0);
    return 10.0 * std::log10(meanSquare + 1e-12);
}

} // namespace

SpeechAnalysis AnalyseSpeech(const int16_t *samples, std::size_t count, int sampleRate)
{
    SpeechAnalysis result;
    if (sampleRate <= 0)
        return result;
    result.totalMs = qint64(count) * 1000 / sampleRate;
    // 16000 Hz gives 320 samples; the minimum of 1 keeps the next division valid at very low
    // rates. A tail shorter than a frame counts in totalMs but is not measured.
    const std::size_t frameLength = std::max<std::size_t>(1, std::size_t(sampleRate) * kFrameMs / 1000);
    const std::size_t frames = count / frameLength;
    if (frames == 0)
        return result;

    std::vector<double> db(frames);
    for (std::size_t f = 0; f < frames; ++f)
        db[f] = FrameDb(samples + f * frameLength, frameLength);
    // nth_element reorders its input, so it works on a copy; db must stay in time order for the
    // walk below.
    std::vector<double> sorted = db;
    const std::size_t floorIndex = std::size_t(double(frames - 1) * kFloorPercentile);
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(floorIndex), sorted.end());
    // A floor of -50 dB gives a threshold of -38; a floor of -80 would give -68 and is raised to
    // -52.
    const double threshold = std::max(sorted[floorIndex] + kAboveFloorDb, kMinimumSpeechDb);

    // Computed from sample positions, so rounding does not add up when a frame is not exactly 20
    // ms (220 samples at 11025 Hz).
    const auto frameMs = [&](std::size_t f) { return qint64(f * frameLength) * 1000 / sampleRate; };
    bool inSpeech = false;
    std::size_t start = 0, lastLoud = 0;
    int loudRun = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const bool loud = db[f] >= threshold;
        loudRun = loud ? loudRun + 1 : 0;
        if (!inSpeech) {
            if (loudRun >= kOnsetFrames) {
                inSpeech = true;
                // Goes back to the first frame of the loud run: detected at frame 7, the stretch
                // starts at 6.
                start = f + 1 - std::size_t(kOnsetFrames);
                lastLoud = f;
            }
        } else if (loud) {
            lastLoud = f;
        } else if (f - lastLoud > std::size_t(kHangoverFrames)) {
            // Closes on the 16th quiet frame: with the last loud frame 10, f is 26 and the end 520
            // ms, 300 ms after that frame ended.
            result.spans.push_back({frameMs(start), frameMs(f)});
            inSpeech = false;
        }
    }
    // A stretch still open at the end gets the same hangover, cut at the last whole frame.
    if (inSpeech)
        result.spans.push_back({frameMs(start), frameMs(std::min(frames, lastLoud + 1 + kHangoverFrames))});
    for (const SpeechSpan &span : result.spans)
        result.speechMs += span.endMs - span.startMs;
    return result;
}

std::vector<float> WaveformPeaks(const int16_t *samples, std::size_t count, int buckets)
{
    std::vector<float> peaks(std::size_t(std::max(buckets, 0)), 0.0f);
    if (peaks.empty() || count == 0)
        return peaks;
    for (std::size_t b = 0; b < peaks.size(); ++b) {
        // Multiplying before dividing spreads the remainder: 10 samples in 4 buckets are cut at 0,
        // 2, 5 and 7.
        const std::size_t from = count * b / peaks.size();
        // With fewer samples than buckets a slice would be empty; it then takes one sample, shared
        // with a neighbour.
        const std::size_t to = std::max(from + 1, count * (b + 1) / peaks.size());
        int peak = 0;
        for (std::size_t i = from; i < to && i < count; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        // A sample of -32768 would give slightly more than 1.
        peaks[b] = std::min(1.0f, float(peak) / 32767.0f);
    }
    return peaks;
}

QString FormatTalkTime(qint64 milliseconds)
{
    // 125900 ms becomes "2:05"; a negative time shows as 0:00.
    const qint64 seconds = std::max<qint64>(0, milliseconds) / 1000;
    return QStringLiteral("речь %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
