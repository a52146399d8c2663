#include "platform/plugin_loader.h"

#include <dlfcn.h>

struct HINSTANCE__;

bool load_plugin(const std::string& path, PluginLibrary& library, std::string& error) {
    // RTLD_LOCAL keeps each load's symbols to itself, so a closed library is
    // really unloaded and the next load starts from its initial state.
    library.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr) {
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
        return false;
    }
    void* entry = dlsym(library.handle, "DllMain");
    if (entry == nullptr) {
        error = path + " has no DllMain";
        dlclose(library.handle);
        library.handle = nullptr;
        return false;
    }
    library.dll_main = reinterpret_cast<PluginEntry>(entry);
    // Called through its own type, module handle and all: clang's checks
    // reject a call through any other function type.
    using Entry = int (*)(HINSTANCE__ * module, unsigned long reason, void* reserved);
    reinterpret_cast<Entry>(entry)(static_cast<HINSTANCE__*>(library.handle), plugin_attach_reason,
                                   nullptr);
    return true;
}

void unload_plugin(PluginLibrary& library) {
    if (library.handle != nullptr) {
        dlclose(library.handle);
    }
    library = PluginLibrary{};
}

void* plugin_symbol(const PluginLibrary& library, const char* name) {
    return library.handle != nullptr ? dlsym(library.handle, name) : nullptr;
}

std::uintptr_t plugin_offset(const PluginLibrary& library, const void* address) {
    Dl_info info{};
    if (library.dll_main == nullptr ||
        dladdr(reinterpret_cast<const void*>(library.dll_main), &info) == 0) {
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(address) -
           reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}
