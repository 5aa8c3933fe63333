// The main window's side of the sound page: its set-up on page 1, the gauge of the page showing,
// and the handlers under their window names.
#include "Main.h"

#include "SoundLevels.h"

void TForm1::InitSoundPage()
{
    Sound.SetUp(ui.TabSheet2, this);
    Sound.LevelGauge = [this] { return MicLevelGauge(); };
    Sound.LevelHeard = [this](int level) { WatchForSilence(level); };
    connect(page1.Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(page1.Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
}

QProgressBar *TForm1::MicLevelGauge() const
{
    switch (LevelGaugeForPage(ui.PageControl1->currentIndex())) {
    case LevelGauge::Gauge3: return page11.Gauge3;
    case LevelGauge::Gauge15: return page13.Gauge15;
    case LevelGauge::Gauge12: return page16.Gauge12;
    case LevelGauge::Gauge1: break;
    }
    return page1.Gauge1;
}

void TForm1::SetUpSoundDevices() { Sound.SetUpSoundDevices(); }
void TForm1::ReleaseMicLevelMeter() { Sound.ReleaseMicLevelMeter(); }
bool TForm1::VisualSoundMicLevel() { return Sound.VisualSoundMicLevel(); }
void TForm1::OnWaveIn(const std::uint8_t *data, std::size_t size) { Sound.OnWaveIn(data, size); }
void TForm1::ComboBox2Change() { Sound.ComboBox2Change(); }
void TForm1::ComboBox3Change() { Sound.ComboBox3Change(); }
void TForm1::TrackBar1Change() { Sound.TrackBar1Change(); }
void TForm1::TrackBar2Change() { Sound.TrackBar2Change(); }
void TForm1::BitBtn1Click() { Sound.BitBtn1Click(); }
