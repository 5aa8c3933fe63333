#pragma once
// Short cue sounds (WAV) on QSoundEffect, one at a time: a new cue cuts off one still sounding.
// Cue files end in 150 ms of silence, as QSoundEffect drops the last few tens of milliseconds.
#include <QString>

namespace audio {

// Plays the WAV file at `path` on the current default playback device. With `wait` false it
// returns at once; with `wait` true it returns when the cue has ended. A missing or unreadable
// file plays nothing and reports nothing.
void PlayCueFile(const QString &path, bool wait);
// Stops a cue that still sounds.
void StopCue();

} // namespace audio
