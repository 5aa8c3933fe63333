#pragma once
// A module of ours (a shared library beside the program), loaded once, on the first call that
// needs it, from any thread. The module exports one C function without arguments that returns
// its interface; only that pointer crosses the boundary, so each user casts it to its own type.
#include <QString>

#include <atomic>
#include <mutex>

namespace modules {

class Module {
public:
    // fileName: the module's file ("liborvik_audio_backend.so"); overrideVariable: an
    // environment variable that, when set, names the module's path instead (tests); entryPoint:
    // the exported function; what: the module for messages ("звуковой модуль").
    Module(const char *fileName, const char *overrideVariable, const char *entryPoint, const char *what)
        : fileName_(fileName), overrideVariable_(overrideVariable), entryPoint_(entryPoint), what_(what)
    {
    }
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    // The entry point's result, loading the module on the first call; null when it cannot be loaded.
    void *Get();
    // The same without loading: null until something has loaded the module.
    void *IfLoaded() const { return interface_.load(std::memory_order_acquire); }
    // Why the module could not be loaded (a sentence naming it and its file); empty when loaded.
    QString LoadError();
    // Where the module is looked for: the override variable's value when set, else beside the
    // binary that holds this code.
    QString Path() const;

private:
    void Load();

    const char *fileName_;
    const char *overrideVariable_;
    const char *entryPoint_;
    const char *what_;
    std::once_flag once_;
    std::atomic<void *> interface_{nullptr};
    QString error_; // written once, under once_
};

} // namespace modules
