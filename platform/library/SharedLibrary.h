#pragma once
// A shared library opened at its first use rather than at the program's start, so that the
// libraries the first window does not need cost nothing until a feature calls them. The
// library is found by its stable name (Linux: the soname, "libzip.so.4"; Windows: the DLL's
// file name), opened once whichever thread comes first, and its functions are resolved by
// name. A library that is missing, or lacks a function, is remembered with the system's own
// words, so that every later call fails the same way without trying again.
#include <functional>
#include <mutex>
#include <string>

namespace shlib {

class SharedLibrary {
public:
    explicit SharedLibrary(std::string stableName);
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;
    // The library stays loaded until the program ends: its functions may still be in use.
    ~SharedLibrary() = default;

    const std::string &Name() const { return name_; }

    // Opens the library and runs `resolve` on it exactly once; callers on other threads wait
    // for the first. True when the library opened and `resolve` returned true; the answer
    // never changes afterwards.
    bool Load(const std::function<bool(SharedLibrary &)> &resolve);

    // For `resolve`: sets `function` to the library's function `symbol`; false (and Error()
    // names the symbol) when there is none.
    template <typename F>
    bool Resolve(const char *symbol, F &function)
    {
        function = reinterpret_cast<F>(Find(symbol));
        return function != nullptr;
    }

    // Why Load failed, in the system's words; empty after a successful Load.
    const std::string &Error() const { return error_; }

private:
    void *Find(const char *symbol);

    std::string name_;
    void *handle_ = nullptr;
    bool loaded_ = false;
    std::string error_;
    std::once_flag once_;
};

} // namespace shlib
