// Loads the sound back end module with dlopen, once, on the first call that needs sound.
#include "AudioBackend.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace audio::backend {
namespace {

constexpr const char kModuleFile[] = "liborvik_audio_backend.so";

std::once_flag g_once;
std::atomic<Backend *> g_backend{nullptr};
QString g_error; // written once under g_once

void Load()
{
    const QString path = ModulePath();
    const QByteArray file = QFile::encodeName(path);
    void *handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        g_error = QStringLiteral("Не удалось загрузить звуковой модуль «%1»: %2")
                      .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(why ? why : "нет ответа"));
        return;
    }
    using EntryPoint = Backend *(*)();
    auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, kEntryPoint));
    Backend *backend = entry ? entry() : nullptr;
    if (!backend) {
        g_error = QStringLiteral("Звуковой модуль «%1» повреждён: нет функции %2")
                      .arg(QDir::toNativeSeparators(path), QLatin1String(kEntryPoint));
        dlclose(handle);
        return;
    }
    // The module stays loaded for the life of the process: its objects may be alive until exit.
    g_backend.store(backend, std::memory_order_release);
}

} // namespace

QString ModulePath()
{
    const QString over = qEnvironmentVariable("ORVIK_AUDIO_BACKEND");
    if (!over.isEmpty())
        return over;
    // The binary that holds this code: a shared library by its path, the program (named as it
    // was started, maybe without a folder) by /proc/self/exe.
    QString self;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ModulePath), &info) && info.dli_fname)
        self = QFile::decodeName(info.dli_fname);
    if (!QFileInfo(self).isAbsolute())
        self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (self.isEmpty())
        return QLatin1String(kModuleFile);
    return QFileInfo(self).absoluteDir().absoluteFilePath(QLatin1String(kModuleFile));
}

Backend *Get()
{
    std::call_once(g_once, Load);
    return g_backend.load(std::memory_order_acquire);
}

Backend *IfLoaded() { return g_backend.load(std::memory_order_acquire); }

QString LoadError()
{
    if (Get())
        return {};
    return g_error;
}

} // namespace audio::backend
