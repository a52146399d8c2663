#include "platform/library.h"

#include <dlfcn.h>

void* library_open(const std::string& path, std::string& error) {
    // RTLD_LOCAL keeps each load's symbols to itself, so a closed library is
    // really unloaded and the next load starts from its initial state.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown error";
    }
    return library;
}

void library_close(void* library) { dlclose(library); }

void* library_symbol(void* library, const char* name) { return dlsym(library, name); }

std::uintptr_t library_offset(void*, const void* inside, const void* address) {
    Dl_info info{};
    if (inside == nullptr || dladdr(inside, &info) == 0) {
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(address) -
           reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}
