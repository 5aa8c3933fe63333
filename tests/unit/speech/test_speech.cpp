// Talk time: the energy detector on sounds we make (espeak-ng speech, silence, noise, speech in noise).
#include "SpeechActivity.h"
#include "WavFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// Checks the speech detector and its helpers on samples built in memory, so the right answer is
// known beforehand. A synthetic voice clip, made once by an external program and then cached, is
// mixed at a fixed place into thirty seconds of silence or white noise, and the detected time and
// spans are compared with what was put in. Smaller tests cover degenerate input, the talk-time
// label and the waveform peaks. The last test drives a silence notice with made-up clock values,
// so it needs no real waiting.
constexpr int kRate = 22050;

// Twelve seconds or more of synthetic speech at 22050 Hz.
std::vector<int16_t> Speech()
{
    // Kept across calls because starting the synthesiser is slow. A failed attempt leaves it
    // empty, so the next call tries again and the caller's size assertion reports the problem.
    static std::vector<int16_t> speech;
    if (!speech.empty())
        return speech;
    QTemporaryDir dir;
    const QString path = dir.filePath("speech.wav");
    const QString text = QStringLiteral(
        "I usually spend my free time with my friends, we go to the park, play football and talk "
        "about school, films and music, and sometimes we visit the museum in the centre of our town, "
        "where we look at old pictures and learn about the history of the region and its people");
    // The arguments go as a list, not through a shell, so the commas and spaces in the text need
    // no quoting. A program that can't be started also gives a nonzero result here.
    if (QProcess::execute("espeak-ng", {"-v", "en-us", "-w", path, text}) != 0)
        return speech;
    audio::WavInfo info;
    const QByteArray bytes = audio::ReadWavSamples(path, &info);
    // The samples are used without resampling or mixing down, so a clip in another format would
    // put wrong durations into the cases; it is treated as no speech.
    if (info.format.sampleRate != kRate || info.format.bitsPerSample != 16 || info.format.channels != 1)
        return speech;
    speech.assign(reinterpret_cast<const int16_t *>(bytes.constData()),
                  reinterpret_cast<const int16_t *>(bytes.constData()) + bytes.size() / 2);
    // espeak-ng pads the clip with silence: keep the spoken part only.
    const auto loud = [](int16_t s) { return std::abs(int(s)) > 300; };
    const auto first = std::find_if(speech.begin(), speech.end(), loud);
    // base() of the reverse iterator points one past the last loud sample, which makes it the
    // right end for a half-open range.
    const auto last = std::find_if(speech.rbegin(), speech.rend(), loud).base();
    speech = std::vector<int16_t>(first, last);
    return speech;
}

// One mix to analyse and the talk time expected from it.
struct Case {
    const char *name;
    // Relative to full scale: -40 gives a standard deviation of 32768 * 10^(-40/20), about 328
    // sample units, and -60 gives about 33.
    double noiseDb;      // white noise under everything; below -120: digital silence
    double speechSeconds;
    double expectSeconds;
};

class TalkTime : public ::testing::TestWithParam<Case> {};

// The speech starts at 9 s; with 12 s of it the mix has 9 s of lead-in and 9 s of tail, so a
// detector that leaks into the background has room to show it.
TEST_P(TalkTime, ThirtySecondAnswer)
{
    const Case c = GetParam();
    std::vector<int16_t> samples(30 * kRate, 0);
    // A fixed seed repeats the same noise on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 32768.0 * std::pow(10.0, c.noiseDb / 20.0));
    if (c.noiseDb > -120)
        for (auto &s : samples)
            s = int16_t(std::clamp(noise(random), -32768.0, 32767.0));
    if (c.speechSeconds > 0) {
        const std::vector<int16_t> speech = Speech();
        ASSERT_GE(speech.size(), std::size_t(c.speechSeconds * kRate)) << "espeak-ng speech too short";
        const std::size_t offset = 9 * kRate;
        // The sum is formed as int and clamped, since noise plus a loud speech sample can pass the
        // 16-bit range and would otherwise wrap round.
        for (std::size_t i = 0; i < std::size_t(c.speechSeconds * kRate); ++i)
            samples[offset + i] = int16_t(std::clamp(int(samples[offset + i]) + speech[i], -32768, 32767));
    }
    const SpeechAnalysis analysis = AnalyseSpeech(samples.data(), samples.size(), kRate);
    EXPECT_EQ(analysis.totalMs, 30000);
    // One second of slack covers pauses and soft edges of the speech, which need not be counted
    // exactly.
    EXPECT_NEAR(analysis.speechMs / 1000.0, c.expectSeconds, 1.0) << c.name;
    for (const SpeechSpan &span : analysis.spans) {
        EXPECT_LT(span.startMs, span.endMs);
        // A span may begin up to half a second before the speech at 9 s, which leaves room for
        // padding or coarse frames.
        EXPECT_GE(span.startMs, c.speechSeconds > 0 ? 8500 : 0) << "speech found in the lead-in";
    }
    // Stricter than the one-second tolerance above: the label drops fractions, so 0:00 needs less
    // than 1000 ms of detected speech.
    if (c.expectSeconds == 0) {
        EXPECT_EQ(FormatTalkTime(analysis.speechMs), QStringLiteral("речь 0:00"));
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, TalkTime,
                         ::testing::Values(Case{"silence", -200, 0, 0}, Case{"quiet hiss", -70, 0, 0},
                                           Case{"loud noise", -25, 0, 0},
                                           Case{"speech in silence", -200, 12, 12},
                                           Case{"speech in a quiet room", -60, 12, 12},
                                           Case{"speech in noise", -40, 12, 12}),
                         [](const auto &info) {
                             // Test names can't hold spaces, so "speech in noise" becomes
                             // "speech_in_noise".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// The parameterised cases are registered as Sounds/TalkTime, so these plain tests can share the
// name without mixing fixtures in one suite.
TEST(TalkTime, ShortAndEmptyInput)
{
    EXPECT_EQ(AnalyseSpeech(nullptr, 0, kRate).speechMs, 0);
    const std::vector<int16_t> click(kRate, 0);
    std::vector<int16_t> withClick = click;
    withClick[kRate / 2] = 30000; // one sample: a click, not speech
    EXPECT_EQ(AnalyseSpeech(withClick.data(), withClick.size(), kRate).speechMs, 0);
    // A sample rate of zero has no duration to compute, and the result must be zero length instead
    // of a division by zero.
    EXPECT_EQ(AnalyseSpeech(click.data(), click.size(), 0).totalMs, 0);
}

TEST(TalkTime, Format)
{
    EXPECT_EQ(FormatTalkTime(0), QStringLiteral("речь 0:00"));
    // 92999 ms is 1 min 32.999 s: the seconds are cut, not rounded up to 1:33.
    EXPECT_EQ(FormatTalkTime(92999), QStringLiteral("речь 1:32"));
    EXPECT_EQ(FormatTalkTime(600000), QStringLiteral("речь 10:00"));
}

// 1000 samples in 4 slices make 250 each, so sample 10 falls in the first and sample 990 in the
// last. Peaks are absolute values scaled to full range: -32768 gives 1.0 and 16384 gives 0.5.
TEST(Waveform, PeaksPerSlice)
{
    std::vector<int16_t> samples(1000, 0);
    samples[10] = -32768;
    samples[990] = 16384;
    const std::vector<float> peaks = WaveformPeaks(samples.data(), samples.size(), 4);
    ASSERT_EQ(peaks.size(), 4u);
    EXPECT_FLOAT_EQ(peaks[0], 1.0f);
    EXPECT_FLOAT_EQ(peaks[1], 0.0f);
    EXPECT_NEAR(peaks[3], 0.5f, 0.001);
    EXPECT_EQ(WaveformPeaks(samples.data(), 3, 8).size(), 8u); // more slices than samples
    EXPECT_TRUE(WaveformPeaks(samples.data(), samples.size(), 0).empty());
}

} // namespace

#include "SilenceWatch.h"

namespace {

// Meter blocks every 125 ms: (level, from ms, to ms), and whether the notice shows at the end.
TEST(SilenceWatch, NoticeAfterEightSilentSecondsGoneAtTheFirstSound)
{
    // Blocks of one level are fed until the clock reaches untilMs; only the answer to the last
    // block of the step is compared.
    struct Step {
        int level;
        qint64 untilMs;
        bool notice;
    };
    // The sound at 12125 restarts the count, so the notice is still off at 20000 (7875 ms of
    // silence) and returns at 20125 (8000 ms).
    const Step steps[] = {{0, 7875, false},  {0, 8000, true},    {3, 12000, true}, // hiss stays silence
                          {40, 12125, false}, {0, 20000, false}, {0, 20125, true}};
    SilenceWatch watch;
    watch.Start(0);
    qint64 now = 0;
    for (const Step &step : steps) {
        bool shown = false;
        for (; now < step.untilMs;) {
            now += 125;
            shown = watch.Feed(step.level, now);
        }
        EXPECT_EQ(shown, step.notice) << "at " << now << " ms";
    }
    // A stopped watch shows nothing, however much time has passed since.
    watch.Stop();
    EXPECT_FALSE(watch.Feed(0, now + 60000));
    // Only 7 s after the new start, so silence left over from the earlier run would show up here
    // as a notice.
    watch.Start(now + 60000); // the next answer starts afresh
    EXPECT_FALSE(watch.Feed(0, now + 67000));
}

} // namespace
