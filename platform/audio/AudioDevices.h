#pragma once
// Capture and playback devices as the sound server names them, the system's default device of
// each direction, and master volumes. Qt does not follow the server's default by itself, so
// every stream opens on the current default device, asked anew each time.
//
// Every call opens its own short connection to the server and gives up after a time-out, so a
// missing or stuck server yields empty results (no devices, no default, no volume) and never a
// hang. The server has one default per direction; it stands for every role.
//
// The calls are answered by the sound back end module (AudioBackend.h), loaded on the first
// call; when it cannot be loaded they answer as with no sound server.
#include <QString>
#include <optional>
#include <vector>

namespace audio {

enum class Direction { Capture, Playback };

struct DeviceInfo {
    QString name;        // the server's device name (equals QAudioDevice::id())
    QString description; // what the user sees
    bool isDefault = false;
};

// Capture devices without monitors, and playback devices, in the server's order.
std::vector<DeviceInfo> ListSources();
std::vector<DeviceInfo> ListSinks();
std::vector<DeviceInfo> ListDevices(Direction direction);
QString DefaultSourceName();
QString DefaultSinkName();
QString DefaultDeviceName(Direction direction); // empty when there is none

// True when the server answers.
bool ServerAvailable();

// Why this process has no sound at all: the sound module could not be loaded (a sentence naming
// its file, loading it first when nothing has tried yet); empty when it is loaded. Every device
// query answers as with no sound server then, so a caller tells the user this, not "no device".
QString SoundModuleError();

// Makes the named device the default of its direction. Returns 0 on success, otherwise the
// server's error code (or -1 when the server did not answer in time).
int SetDefaultDevice(Direction direction, const QString &name);

// Master volume as a scalar 0..1 (the highest channel; above-normal volumes read as 1).
// std::nullopt when the device (or the default) does not exist or the server does not answer.
std::optional<double> DeviceVolume(Direction direction, const QString &name);
std::optional<double> DefaultDeviceVolume(Direction direction);
// Sets the master volume (clamped to 0..1), keeping the balance between channels.
bool SetDeviceVolume(Direction direction, const QString &name, double volume);
bool SetDefaultDeviceVolume(Direction direction, double volume);

// Upper bound of one call to the server.
constexpr int kServerTimeoutMs = 2000;

} // namespace audio
