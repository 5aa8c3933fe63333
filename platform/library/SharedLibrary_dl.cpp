// SharedLibrary on the POSIX dynamic loader.
#include "SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace shlib {

SharedLibrary::SharedLibrary(std::string stableName) : name_(std::move(stableName)) {}

bool SharedLibrary::Load(const std::function<bool(SharedLibrary &)> &resolve)
{
    std::call_once(once_, [this, &resolve] {
        // RTLD_LOCAL: the library's names serve only the functions resolved here.
        handle_ = ::dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char *why = ::dlerror();
            error_ = why ? why : name_ + ": cannot be opened";
            return;
        }
        if (!resolve(*this)) {
            if (error_.empty())
                error_ = name_ + ": the library cannot be used";
            ::dlclose(handle_);
            handle_ = nullptr;
            return;
        }
        loaded_ = true;
    });
    return loaded_;
}

void *SharedLibrary::Find(const char *symbol)
{
    if (!handle_)
        return nullptr;
    ::dlerror(); // clears an earlier error, so that the one below is this lookup's
    void *address = ::dlsym(handle_, symbol);
    if (!address && error_.empty()) {
        const char *why = ::dlerror();
        error_ = why ? why : name_ + ": undefined symbol: " + symbol;
    }
    return address;
}

} // namespace shlib
