/*
 * Gives out the recogniser once its module has loaded and the model's files are found, otherwise
 * null and a reason that can be shown to the user.
 */
#include "SpeechRecogniser.h"

#include "ModuleLoader.h"

#include <QDir>
#include <QFileInfo>

namespace feedback {
namespace {

modules::Module &SpeechModule()
{
    // Constructed on the first call and shared by later ones; the language makes this
    // initialisation thread-safe.
    static modules::Module module("liborvik_speech.so", "ORVIK_SPEECH_MODULE", speech::kEntryPoint,
                                  "модуль распознавания речи");
    return module;
}

} // namespace

QString AcousticModelFolder()
{
    const QString over = qEnvironmentVariable("ORVIK_SPEECH_MODEL");
    return over.isEmpty() ? QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us") : over;
}

QString GeneralDictionary()
{
    // absoluteDir is the parent of the model's folder, so the default is
    // /usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict.
    return QFileInfo(AcousticModelFolder()).absoluteDir().filePath(QStringLiteral("cmudict-en-us.dict"));
}

speech::Recogniser *Recogniser(QString *why)
{
    // The module's entry point converts a Recogniser pointer to void*, so the cast back must name
    // that same type.
    auto *recogniser = static_cast<speech::Recogniser *>(SpeechModule().Get());
    if (!recogniser) {
        if (why)
            *why = SpeechModule().LoadError() + QStringLiteral(". Речь не распознана.");
        return nullptr;
    }
    const QString model = AcousticModelFolder();
    // Only the presence of the two files is tested, not their contents.
    if (!QFileInfo::exists(model + QStringLiteral("/mdef")) || !QFileInfo::exists(GeneralDictionary())) {
        if (why)
            *why = QStringLiteral("Нет модели английской речи «%1» (пакет pocketsphinx-en-us). Речь не распознана.")
                       .arg(QDir::toNativeSeparators(model));
        return nullptr;
    }
    return recogniser;
}

} // namespace feedback
