// Loads a module with dlopen. A loaded module stays for the life of the process: its objects
// may be alive until exit.
#include "ModuleLoader.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace modules {

void Module::Load()
{
    const QString path = Path();
    const QByteArray file = QFile::encodeName(path);
    void *handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        error_ = QStringLiteral("Не удалось загрузить %1 «%2»: %3")
                     .arg(QString::fromUtf8(what_), QDir::toNativeSeparators(path),
                          QString::fromLocal8Bit(why ? why : "нет ответа"));
        return;
    }
    using EntryPoint = void *(*)();
    auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, entryPoint_));
    void *result = entry ? entry() : nullptr;
    if (!result) {
        error_ = QStringLiteral("%1 «%2» повреждён: нет функции %3")
                     .arg(QString::fromUtf8(what_), QDir::toNativeSeparators(path), QLatin1String(entryPoint_));
        error_[0] = error_[0].toUpper();
        dlclose(handle);
        return;
    }
    interface_.store(result, std::memory_order_release);
}

void *Module::Get()
{
    std::call_once(once_, [this] { Load(); });
    return IfLoaded();
}

QString Module::LoadError()
{
    if (Get())
        return {};
    return error_;
}

QString Module::Path() const
{
    const QString over = qEnvironmentVariable(overrideVariable_);
    if (!over.isEmpty())
        return over;
    // The binary that holds this code: a shared library by its path, the program (named as it
    // was started, maybe without a folder, maybe through a link such as /usr/bin/orvik-oge) by
    // /proc/self/exe. Links are resolved: the modules lie beside the real binary.
    QString self;
    Dl_info info{};
    static const int anchor = 0;
    if (dladdr(&anchor, &info) && info.dli_fname)
        self = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    if (self.isEmpty() || !QFileInfo(self).isAbsolute())
        self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString name = QString::fromUtf8(fileName_);
    if (self.isEmpty())
        return name;
    return QFileInfo(self).absoluteDir().absoluteFilePath(name);
}

} // namespace modules
