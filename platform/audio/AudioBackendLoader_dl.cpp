// The sound back end module, loaded once, on the first call that needs sound.
#include "AudioBackend.h"
#include "ModuleLoader.h"

namespace audio::backend {
namespace {

modules::Module &SoundModule()
{
    static modules::Module module("liborvik_audio_backend.so", "ORVIK_AUDIO_BACKEND", kEntryPoint, "звуковой модуль");
    return module;
}

} // namespace

QString ModulePath() { return SoundModule().Path(); }
Backend *Get() { return static_cast<Backend *>(SoundModule().Get()); }
Backend *IfLoaded() { return static_cast<Backend *>(SoundModule().IfLoaded()); }
QString LoadError() { return SoundModule().LoadError(); }

} // namespace audio::backend
