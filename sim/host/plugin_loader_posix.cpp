/*
 * Loads the plugin as a shared library and runs its DllMain by hand, since the system loader does
 * not call it here. The plugin registers its scripts with the active host during that call, so
 * host_start must come before load_plugin.
 */
#include "host/plugin_loader.h"

#include "platform/library.h"

struct HINSTANCE__;

bool load_plugin(const std::string& path, PluginLibrary& library, std::string& error) {
    std::string reason;
    library.handle = library_open(path, reason);
    if (library.handle == nullptr) {
        error = "cannot load " + path + ": " + reason;
        return false;
    }
    void* entry = library_symbol(library.handle, "DllMain");
    if (entry == nullptr) {
        error = path + " has no DllMain";
        // Closed and nulled, so that unload_plugin after this failure does nothing.
        library_close(library.handle);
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
        library_close(library.handle);
    }
    // Clearing the handle makes a second unload do nothing.
    library = PluginLibrary{};
}

void* plugin_symbol(const PluginLibrary& library, const char* name) {
    return library.handle != nullptr ? library_symbol(library.handle, name) : nullptr;
}

std::uintptr_t plugin_offset(const PluginLibrary& library, const void* address) {
    // Passes DllMain along as an address known to lie inside the library.
    return library_offset(library.handle, reinterpret_cast<const void*>(library.dll_main), address);
}
