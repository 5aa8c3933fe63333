#pragma once
// What a screen reader hears of a slider. The volume sliders run 0..100 with 0 at the top (the
// mouse's way) and the position sliders in milliseconds; a slider whose property
// "accessibleUnit" is "invertedPercent" or "seconds" reports its value, range and step in those
// units (percent = 100 - position, as SoundLevels.h reads it; seconds = ms / 1000), and takes a
// value set by the reader in them. Other sliders report their own values.
namespace accessible_sliders {

// Installs the factory of those interfaces once (any later call does nothing); before the first
// slider is asked for its interface.
void Install();

} // namespace accessible_sliders
