#pragma once
// Plain rules of the sound page: the microphone level of one captured block, the volume that a
// slider position stands for, and which gauge shows the level on which page.
#include <cstddef>
#include <cstdint>

// Nearest integer, halves to the even neighbour (12.5 -> 12, 37.5 -> 38).
int RoundHalfEven(double value);

// Level 0..100 of a block of 8-bit unsigned samples (silence = 128): the peak distance from
// silence, times 100 / 128, halves to even. A block of one byte or none reads as 0.
int MicLevelOfBlock(const std::uint8_t *data, std::size_t size);

// Sliders run 0..100 with 0 at the top: position p stands for volume (100 - p) / 100.
double VolumeOfSliderPosition(int position);
int SliderPositionOfVolume(double volume);

// The gauge that shows the level while a page shows: the answer pages have their own.
enum class LevelGauge { Gauge1, Gauge3, Gauge15, Gauge12 };
LevelGauge LevelGaugeForPage(int pageIndex);
const char *LevelGaugeName(LevelGauge gauge);
