// The network back end module, loaded once, on the first request.
#include "ModuleLoader.h"
#include "NetBackend.h"

namespace net::backend {
namespace {

modules::Module &NetModule()
{
    static modules::Module module("liborvik_net_backend.so", "ORVIK_NET_BACKEND", kEntryPoint, "сетевой модуль");
    return module;
}

} // namespace

QString ModulePath() { return NetModule().Path(); }
Backend *Get() { return static_cast<Backend *>(NetModule().Get()); }
QString LoadError() { return NetModule().LoadError(); }

} // namespace net::backend
