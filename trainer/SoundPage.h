#pragma once
// Page 1 of the main window: the microphone and playback device lists, their volume sliders, the
// microphone level meter with its gauges, and the sound fault that "Далее >>" reports.
#include "ui_Page1Sound.h"

#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace audio { class LevelMeter; }
class QProgressBar;

class SoundPage {
public:
    SoundPage() = default;
    SoundPage(const SoundPage &) = delete;
    SoundPage &operator=(const SoundPage &) = delete;

    // Sets the form up on its tab page; `window` parents the meter and the boxes.
    void SetUp(QWidget *tab, QWidget *window);

    Ui::Page1Sound form;
    audio::LevelMeter *MicMeter = nullptr; // owned by the window
    QPointer<QProgressBar> LastLevelGauge; // the gauge that showed the last block
    bool MixerOpened = false;              // the meter runs and must be released
    bool ErrorSetSound = false;            // a device, its volume control or the meter failed

    // The gauge of the page showing (the window knows its pages), and every block's level.
    std::function<QProgressBar *()> LevelGauge;
    std::function<void(int level)> LevelHeard;

    // Device lists, volumes, meter start. Without a playback device the program is ending.
    void SetUpSoundDevices();
    void ReleaseMicLevelMeter();
    // Starts the meter and checks the speakers' volume control; false (and ErrorSetSound set)
    // when either fails.
    bool VisualSoundMicLevel();
    void OnWaveIn(const std::uint8_t *data, std::size_t size);
    void ComboBox2Change(); // microphone chosen
    void ComboBox3Change(); // playback device chosen
    void TrackBar1Change(); // microphone volume
    void TrackBar2Change(); // speakers volume
    void BitBtn1Click();    // "Протестировать запись": the sound check dialog

private:
    QWidget *m_window = nullptr;
};
