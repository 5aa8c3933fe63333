// The main window's side of the sound page: its set-up on page 1, the gauge of the page showing,
// and the handlers under their window names.
#include "Main.h"

#include "SoundLevels.h"

void TForm1::InitSoundPage()
{
    Sound.SetUp(ui.TabSheet2, this);
    Sound.LevelGauge = [this] { return MicLevelGauge(); };
    Sound.LevelHeard = [this](int level) { WatchForSilence(level); };
    connect(Sound.form.Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Sound.form.Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
}

QProgressBar *TForm1::MicLevelGauge() const
{
    switch (LevelGaugeForPage(ui.PageControl1->currentIndex())) {
    case LevelGauge::Gauge3: return RunPages.page11.Gauge3;
    case LevelGauge::Gauge15: return RunPages.page13.Gauge15;
    case LevelGauge::Gauge12: return RunPages.page16.Gauge12;
    case LevelGauge::Gauge1: break;
    }
    return Sound.form.Gauge1;
}

