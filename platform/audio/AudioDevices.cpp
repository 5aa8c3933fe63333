// Device functions answered by the sound back end module; without it, as with no sound server.
#include "AudioDevices.h"

#include "AudioBackend.h"

namespace audio {
namespace {

// Forwards each device call to the sound back end module. A helper asks for the back end every
// time, which loads the module on first use, and yields null when there is none. Each function
// then returns its own "nothing" value instead of failing, so callers need no check of their own.
backend::Devices *Server()
{
    backend::Backend *b = backend::Get();
    return b ? &b->DeviceControl() : nullptr;
}

} // namespace

std::vector<DeviceInfo> ListDevices(Direction direction)
{
    backend::Devices *b = Server();
    return b ? b->ListDevices(direction) : std::vector<DeviceInfo>{};
}

QString SoundModuleError() { return backend::LoadError(); }

std::vector<DeviceInfo> ListSources() { return ListDevices(Direction::Capture); }
std::vector<DeviceInfo> ListSinks() { return ListDevices(Direction::Playback); }

QString DefaultDeviceName(Direction direction)
{
    backend::Devices *b = Server();
    return b ? b->DefaultDeviceName(direction) : QString();
}

QString DefaultSourceName() { return DefaultDeviceName(Direction::Capture); }
QString DefaultSinkName() { return DefaultDeviceName(Direction::Playback); }

bool ServerAvailable()
{
    backend::Devices *b = Server();
    return b && b->ServerAvailable();
}

int SetDefaultDevice(Direction direction, const QString &name)
{
    backend::Devices *b = Server();
    // Must not be 0, which means success; -1 is also the code for a server that did not answer.
    return b ? b->SetDefaultDevice(direction, name) : -1;
}

std::optional<double> DeviceVolume(Direction direction, const QString &name)
{
    backend::Devices *b = Server();
    // No value, rather than 0.0, which is the reading of a muted device.
    return b ? b->DeviceVolume(direction, name) : std::nullopt;
}

std::optional<double> DefaultDeviceVolume(Direction direction)
{
    backend::Devices *b = Server();
    return b ? b->DefaultDeviceVolume(direction) : std::nullopt;
}

bool SetDeviceVolume(Direction direction, const QString &name, double volume)
{
    backend::Devices *b = Server();
    // The null check comes first and short-circuits, so a missing module reads as a volume that
    // was not set.
    return b && b->SetDeviceVolume(direction, name, volume);
}

bool SetDefaultDeviceVolume(Direction direction, double volume)
{
    backend::Devices *b = Server();
    return b && b->SetDefaultDeviceVolume(direction, volume);
}

} // namespace audio
