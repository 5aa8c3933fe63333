#pragma once
// Choice of the system's default sound device by the name the user sees.
#include <QString>

// Makes the device whose description equals DevName exactly the default of its direction
// (DevType 0: playback, any other value: capture). With several equal names the last wins;
// with none, the first device of that direction becomes the default. A failure of the server
// to take the choice is shown as its error code.
void SetDefaultSoundDev(int DevType, const QString &DevName);
