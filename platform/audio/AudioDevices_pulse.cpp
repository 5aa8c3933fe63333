#include "AudioDevices.h"

#include <QMediaDevices>

// Placeholder until the libpulse back end lands: Qt's own notion of the defaults.
namespace audio {
std::vector<DeviceInfo> ListSources() { return {}; }
std::vector<DeviceInfo> ListSinks() { return {}; }
QString DefaultSourceName() { return QString::fromUtf8(QMediaDevices::defaultAudioInput().id()); }
QString DefaultSinkName() { return QString::fromUtf8(QMediaDevices::defaultAudioOutput().id()); }
QAudioDevice DefaultInputDevice() { return QMediaDevices::defaultAudioInput(); }
QAudioDevice DefaultOutputDevice() { return QMediaDevices::defaultAudioOutput(); }
} // namespace audio
