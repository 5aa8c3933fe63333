#include "DefDevSound.h"

#include "AudioDevices.h"
#include "MessageBox.h"

#include <QApplication>

void SetDefaultSoundDev(int DevType, const QString &DevName)
{
    const audio::Direction direction =
        DevType == 0 ? audio::Direction::Playback : audio::Direction::Capture;
    const std::vector<audio::DeviceInfo> devices = audio::ListDevices(direction);
    if (devices.empty())
        return; // nothing to choose from; look-up failures are not shown
    std::size_t index = 0;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].description == DevName)
            index = i;
    }
    const QString &name = devices[index].name;
    if (audio::SetDefaultDevice(direction, name) == 0)
        return;
    // One more try; a second failure shows the server's error code and nothing else.
    const int code = audio::SetDefaultDevice(direction, name);
    if (code != 0)
        ShowMessageBox(nullptr, ApplicationTitle(), QString::number(code),
                       MsgIcon::None);
}
