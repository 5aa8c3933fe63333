#pragma once
// The recogniser module and its model, loaded on the first analysis that needs them.
#include "SpeechModule.h"

#include <QString>

namespace feedback {

// The module, or null with a sentence for the student or teacher in `why` (module or model
// missing).
speech::Recogniser *Recogniser(QString *why);
// The acoustic model's folder: $ORVIK_SPEECH_MODEL, else the package's
// /usr/share/pocketsphinx/model/en-us/en-us.
QString AcousticModelFolder();
// The model's pronunciation dictionary (cmudict) and general language model beside it.
QString GeneralDictionary();

} // namespace feedback
