// The sound page: the microphone and playback device, their volumes, and the microphone level
// meter that runs from the first showing of the window until it closes.
#include "SoundPage.h"

#include "Application.h"
#include "AudioDevices.h"
#include "DefDevSound.h"
#include "LevelMeter.h"
#include "MessageBox.h"
#include "SoundLevels.h"
#include "VerSound.h"

#include <QSignalBlocker>

namespace {

const QString kSetUpErrorTitle = QStringLiteral("Ошибка инициализации");
const QString kNoMicrophoneText = QStringLiteral(
    "Микрофон не обнаружен. Программа будет закрыта. Проверьте настройки звукового "
    "оборудования и перезапустите программу.");
const QString kNoPlaybackText = QStringLiteral(
    "Устройства вывода звука не обнаружены. Программа будет закрыта. Проверьте настройки "
    "звукового оборудования и перезапустите программу.");
const QString kNoSoundModuleEnd = QStringLiteral(". Программа будет закрыта. Переустановите программу.");

// Fills a list with the devices' descriptions and selects the current default device, so the
// list shows the device that is really in use. Filling runs no change handler.
void FillDeviceList(QComboBox *box, const std::vector<audio::DeviceInfo> &devices)
{
    const QSignalBlocker blocker(box);
    box->clear();
    int selected = 0;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        box->addItem(devices[i].description);
        if (devices[i].isDefault)
            selected = static_cast<int>(i);
    }
    box->setCurrentIndex(devices.empty() ? -1 : selected);
}

// After a choice: when the devices changed since the list was filled (one went away or came),
// the list is filled again from what is there now.
void RefreshDeviceList(QComboBox *box, audio::Direction direction)
{
    const std::vector<audio::DeviceInfo> devices = audio::ListDevices(direction);
    bool same = static_cast<int>(devices.size()) == box->count();
    for (std::size_t i = 0; same && i < devices.size(); ++i)
        same = devices[i].description == box->itemText(static_cast<int>(i));
    if (!same && !devices.empty())
        FillDeviceList(box, devices);
}

} // namespace

void SoundPage::SetUp(QWidget *tab, QWidget *window)
{
    m_window = window;
    form.setupUi(tab);
    // A list's change handler runs on the user's choice only, not when the program fills it.
    QObject::connect(form.ComboBox2, &QComboBox::activated, tab, [this] { ComboBox2Change(); });
    QObject::connect(form.ComboBox3, &QComboBox::activated, tab, [this] { ComboBox3Change(); });
    // A slider's handler runs on every change of position, by the user or by the program.
    QObject::connect(form.TrackBar1, &QSlider::valueChanged, tab, [this] { TrackBar1Change(); });
    QObject::connect(form.TrackBar2, &QSlider::valueChanged, tab, [this] { TrackBar2Change(); });
    QObject::connect(form.BitBtn1, &QPushButton::clicked, tab, [this] { BitBtn1Click(); });
}

void SoundPage::SetUpSoundDevices()
{
    ErrorSetSound = false;
    {
        const QSignalBlocker b2(form.ComboBox2), b3(form.ComboBox3);
        form.ComboBox2->clear();
        form.ComboBox3->clear();
    }

    // Microphones.
    const std::vector<audio::DeviceInfo> sources = audio::ListSources();
    // Without the sound module there is no device of either kind: said once, naming the module.
    if (const QString noModule = sources.empty() ? audio::SoundModuleError() : QString(); !noModule.isEmpty()) {
        ShowMessageBox(m_window, kSetUpErrorTitle, noModule + kNoSoundModuleEnd, MsgIcon::Error);
        RequestApplicationTerminate();
        ErrorSetSound = true;
        return;
    }
    if (sources.empty()) {
        ShowMessageBox(m_window, kSetUpErrorTitle, kNoMicrophoneText, MsgIcon::Error);
        RequestApplicationTerminate();
        ErrorSetSound = true;
    } else {
        FillDeviceList(form.ComboBox2, sources);
        // Setting the slider writes the volume just read back, rounded to a whole percent.
        if (const std::optional<double> volume = audio::DefaultDeviceVolume(audio::Direction::Capture))
            form.TrackBar1->setValue(SliderPositionOfVolume(*volume));
        else
            ErrorSetSound = true; // no default microphone or no volume control: reported on "Далее >>"
    }

    // Playback devices.
    const std::vector<audio::DeviceInfo> sinks = audio::ListSinks();
    if (sinks.empty()) {
        ShowMessageBox(m_window, kSetUpErrorTitle, kNoPlaybackText, MsgIcon::Error);
        RequestApplicationTerminate();
        ErrorSetSound = true;
        return; // the program is ending: no meter
    }
    FillDeviceList(form.ComboBox3, sinks);
    if (const std::optional<double> volume = audio::DefaultDeviceVolume(audio::Direction::Playback))
        form.TrackBar2->setValue(SliderPositionOfVolume(*volume));
    else
        ErrorSetSound = true;

    // The meter; its failure is reported on "Далее >>".
    VisualSoundMicLevel();
}

bool SoundPage::VisualSoundMicLevel()
{
    MixerOpened = true;
    if (!MicMeter) {
        MicMeter = new audio::LevelMeter(
            [this](const std::uint8_t *data, std::size_t size) { OnWaveIn(data, size); }, m_window);
    }
    if (!MicMeter->Start()) {
        MixerOpened = false;
        ErrorSetSound = true;
        return false;
    }
    // The speakers must have a volume control: the default playback device and its volume.
    if (!audio::DefaultDeviceVolume(audio::Direction::Playback)) {
        ErrorSetSound = true;
        return false;
    }
    return true;
}

void SoundPage::OnWaveIn(const std::uint8_t *data, std::size_t size)
{
    QProgressBar *gauge = LevelGauge ? LevelGauge() : form.Gauge1;
    // A gauge whose page is left drops to 0, so it never shows an old level when its page
    // comes back (the next student's answer page starts from silence).
    if (LastLevelGauge && LastLevelGauge != gauge)
        LastLevelGauge->setValue(0);
    LastLevelGauge = gauge;
    const int level = MicLevelOfBlock(data, size);
    if (gauge)
        gauge->setValue(level);
    if (LevelHeard)
        LevelHeard(level);
}

void SoundPage::ReleaseMicLevelMeter()
{
    if (!MixerOpened)
        return;
    MixerOpened = false;
    if (MicMeter)
        MicMeter->Stop();
}

void SoundPage::ComboBox2Change()
{
    SetDefaultSoundDev(1, form.ComboBox2->currentText());
    TrackBar1Change();
    RefreshDeviceList(form.ComboBox2, audio::Direction::Capture);
    // A capture stream stays on its device: the meter follows the new default microphone.
    if (MixerOpened && MicMeter)
        MicMeter->Restart();
}

void SoundPage::ComboBox3Change()
{
    SetDefaultSoundDev(0, form.ComboBox3->currentText());
    TrackBar2Change();
    RefreshDeviceList(form.ComboBox3, audio::Direction::Playback);
}

void SoundPage::TrackBar1Change()
{
    // Failures (no default device any more) are not shown: the slider simply does nothing.
    audio::SetDefaultDeviceVolume(audio::Direction::Capture,
                                  VolumeOfSliderPosition(form.TrackBar1->value()));
}

void SoundPage::TrackBar2Change()
{
    audio::SetDefaultDeviceVolume(audio::Direction::Playback,
                                  VolumeOfSliderPosition(form.TrackBar2->value()));
}

void SoundPage::BitBtn1Click()
{
    if (!Form2)
        return;
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}
