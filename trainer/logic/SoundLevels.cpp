#include "SoundLevels.h"

#include "Pages.h"

#include <cmath>

int RoundHalfEven(double value)
{
    // The default floating-point rounding mode rounds halves to even.
    return static_cast<int>(std::nearbyint(value));
}

int MicLevelOfBlock(const std::uint8_t *data, std::size_t size)
{
    if (data == nullptr || size <= 1)
        return 0;
    // The peak distance from silence comes from the lowest and the highest byte; a branch-free
    // pass that the compiler vectorises.
    std::uint8_t low = 255, high = 0;
    for (std::size_t i = 0; i < size; ++i) {
        low = data[i] < low ? data[i] : low;
        high = data[i] > high ? data[i] : high;
    }
    const int up = high - 128, down = 128 - low;
    const int peak = up > down ? up : down;
    // peak * 100 / 128 in integers, halves to even.
    const int scaled = peak * 100;
    int level = scaled / 128;
    const int twiceRest = (scaled % 128) * 2;
    if (twiceRest > 128 || (twiceRest == 128 && (level & 1) != 0))
        ++level;
    return level;
}

double VolumeOfSliderPosition(int position)
{
    return (100 - position) / 100.0;
}

int SliderPositionOfVolume(double volume)
{
    return 100 - RoundHalfEven(volume * 100.0);
}

LevelGauge LevelGaugeForPage(int pageIndex)
{
    switch (pageIndex) {
    case page::Task1Rec: return LevelGauge::Gauge3;
    case page::Task2Rec: return LevelGauge::Gauge15;
    case page::Task3Rec: return LevelGauge::Gauge12;
    default: return LevelGauge::Gauge1;  // the sound page's gauge
    }
}

const char *LevelGaugeName(LevelGauge gauge)
{
    switch (gauge) {
    case LevelGauge::Gauge3: return "Gauge3";
    case LevelGauge::Gauge15: return "Gauge15";
    case LevelGauge::Gauge12: return "Gauge12";
    case LevelGauge::Gauge1: break;
    }
    return "Gauge1";
}
