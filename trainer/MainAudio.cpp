#include "Main.h"

void TForm1::StartAnswerRecording(const QString &) {}
void TForm1::FinishAnswerRecording() {}
void TForm1::AbortAnswerRecording() {}
void TForm1::PlayCue(const QString &, bool) {}
void TForm1::StopMelodyPreview() {}
QString TForm1::ChosenMelody() const { return QStringLiteral("0"); }
void TForm1::StartMelody() {}
void TForm1::StopMelody() {}
void TForm1::StopAnswerPlayback() {}
void TForm1::InitAudioPages() {}
