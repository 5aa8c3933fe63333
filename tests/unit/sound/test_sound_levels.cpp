// The level rule, the slider/volume conversions, the gauge choice, and how the meter cuts a
// captured stream into blocks.
#include "LevelMeter.h"
#include "SoundLevels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A block of 1024 silent bytes with one byte set at the given place.
std::vector<std::uint8_t> BlockWith(int byte, std::size_t at = 517)
{
    std::vector<std::uint8_t> block(1024, 128);
    block[at] = static_cast<std::uint8_t>(byte);
    return block;
}

} // namespace

TEST(MicLevel, PeakRuleTable)
{
    struct Case { const char *what; int byte; int level; } cases[] = {
        {"silence", 128, 0},
        {"byte 0", 0, 100},
        {"byte 255 (peak 127)", 255, 99},
        {"peak 64 up", 192, 50},
        {"peak 64 down", 64, 50},
        {"peak 16 -> 12.5 -> 12", 144, 12},
        {"peak 48 -> 37.5 -> 38", 80, 38},
        {"peak 1 -> 0.78 -> 1", 129, 1},
        {"peak 24 -> 18.75 -> 19", 104, 19},
    };
    for (const Case &c : cases) {
        const auto block = BlockWith(c.byte);
        EXPECT_EQ(MicLevelOfBlock(block.data(), block.size()), c.level) << c.what;
    }
    // The peak counts wherever it lies, first or last byte included.
    EXPECT_EQ(MicLevelOfBlock(BlockWith(0, 0).data(), 1024), 100);
    EXPECT_EQ(MicLevelOfBlock(BlockWith(0, 1023).data(), 1024), 100);
}

TEST(MicLevel, ShortBuffersReadAsZero)
{
    const std::uint8_t loud[2] = {0, 255};
    EXPECT_EQ(MicLevelOfBlock(loud, 1), 0);
    EXPECT_EQ(MicLevelOfBlock(loud, 0), 0);
    EXPECT_EQ(MicLevelOfBlock(nullptr, 0), 0);
    EXPECT_EQ(MicLevelOfBlock(loud, 2), 100);
}

TEST(SliderVolume, ConversionsBothWays)
{
    EXPECT_DOUBLE_EQ(VolumeOfSliderPosition(0), 1.0);
    EXPECT_DOUBLE_EQ(VolumeOfSliderPosition(25), 0.75);
    EXPECT_DOUBLE_EQ(VolumeOfSliderPosition(100), 0.0);
    EXPECT_DOUBLE_EQ(VolumeOfSliderPosition(88), 0.12);

    struct Case { double volume; int position; } cases[] = {
        {1.0, 0}, {0.0, 100}, {0.75, 25}, {0.125, 88}, {0.375, 62}, {0.12, 88},
        {7864.0 / 65536, 88}, // what the server keeps of 0.12
        {0.5, 50},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SliderPositionOfVolume(c.volume), c.position) << c.volume;
    EXPECT_EQ(RoundHalfEven(12.5), 12);
    EXPECT_EQ(RoundHalfEven(13.5), 14);
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
}

TEST(LevelGaugeChoice, AnswerPagesHaveTheirOwnGauge)
{
    EXPECT_STREQ(LevelGaugeName(LevelGaugeForPage(11)), "Gauge3");
    EXPECT_STREQ(LevelGaugeName(LevelGaugeForPage(13)), "Gauge15");
    EXPECT_STREQ(LevelGaugeName(LevelGaugeForPage(16)), "Gauge12");
    for (int page : {0, 1, 2, 9, 10, 12, 14, 15})
        EXPECT_STREQ(LevelGaugeName(LevelGaugeForPage(page)), "Gauge1") << page;
}

TEST(LevelMeterBlocks, StreamIsCutIntoWholeBlocksAndStopHandsOverTheRest)
{
    std::vector<std::size_t> sizes;
    std::vector<int> levels;
    audio::LevelMeter meter([&](const std::uint8_t *data, std::size_t size) {
        sizes.push_back(size);
        levels.push_back(MicLevelOfBlock(data, size));
    });
    // 2500 bytes in uneven pieces: two whole blocks, the second with a peak across a seam.
    std::vector<char> stream(2500, char(128));
    stream[1024 + 700] = char(0);
    const std::size_t pieces[] = {1, 700, 900, 333, 566};
    std::size_t at = 0;
    for (std::size_t piece : pieces) {
        meter.Feed(stream.data() + at, piece);
        at += piece;
    }
    ASSERT_EQ(at, stream.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1024, 1024}));
    EXPECT_EQ(levels, (std::vector<int>{0, 100}));

    meter.Stop();
    EXPECT_TRUE(meter.IsStopping());
    EXPECT_EQ(sizes.back(), 2500u - 2048u);
    meter.Stop(); // a second stop hands over nothing more
    EXPECT_EQ(sizes.size(), 3u);
}
