#include "Main.h"

void TForm1::SetUpSoundDevices() {}

void TForm1::ReleaseMicLevelMeter() {}

void TForm1::InitSoundPage() {}
