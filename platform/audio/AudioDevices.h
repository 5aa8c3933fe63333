#pragma once
// Capture and playback devices as the sound server names them, the system's default device of
// each direction, and master volumes. Qt does not follow the server's default by itself, so
// every stream opens on DefaultInputDevice()/DefaultOutputDevice(), asked anew each time.
#include <QAudioDevice>
#include <QString>
#include <vector>

namespace audio {

struct DeviceInfo {
    QString name;        // the server's device name (equals QAudioDevice::id())
    QString description; // what the user sees
    bool isDefault = false;
};

// Capture devices without monitors, and playback devices, in the server's order.
std::vector<DeviceInfo> ListSources();
std::vector<DeviceInfo> ListSinks();
QString DefaultSourceName();
QString DefaultSinkName();
// The QAudioDevice of the current default source or sink (a null device when there is none).
QAudioDevice DefaultInputDevice();
QAudioDevice DefaultOutputDevice();

} // namespace audio
