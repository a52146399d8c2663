// Loading Varnel.asi as the game would: the stand-in ScriptHookV.dll is hooked
// up to the simulator's host first, then LoadLibrary maps the plugin, binds its
// imports to the stand-in and runs its DllMain. Its clock and key imports are
// then pointed at the virtual clock and keys by rewriting its import table.
#include "host/plugin_calls.h"
#include "host/plugin_loader.h"
#include "host/script_host_win32.h"
#include "platform/library.h"
#include "platform/library_win32.h"

#include <string>

namespace {

// What the plugin's imports of GetTickCount and GetAsyncKeyState reach (x64
// Windows has the one calling convention).
unsigned long virtual_tick_count() { return host_tick(); }
short virtual_key_state(int virtual_key) { return host_key_state(virtual_key); }

const ScriptHostCalls simulator_host = {host_script_register, host_script_wait, host_native_init,
                                        host_native_push, host_native_call};

template <typename Function> Function function_from(void* address) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

bool connect_script_host(std::string& error) {
    // Found in the runner's own folder, where the build puts both.
    std::string reason;
    void* standin = library_open("ScriptHookV.dll", reason);
    if (standin == nullptr) {
        error = "cannot load the stand-in ScriptHookV.dll: " + reason;
        return false;
    }
    auto connect =
        function_from<ScriptHostConnect>(library_symbol(standin, script_host_connect_name));
    if (connect == nullptr) {
        error = "the ScriptHookV.dll found is not the simulator's stand-in";
        return false;
    }
    connect(&simulator_host);
    return true;
}

struct ImportPatch {
    const char* dll;
    const char* function;
    const void* replacement;
};

const ImportPatch clock_and_keys[] = {
    {"KERNEL32.dll", "GetTickCount", reinterpret_cast<const void*>(virtual_tick_count)},
    {"USER32.dll", "GetAsyncKeyState", reinterpret_cast<const void*>(virtual_key_state)},
};

} // namespace

bool load_plugin(const std::string& path, PluginLibrary& library, std::string& error) {
    if (!connect_script_host(error)) {
        return false;
    }
    if (library_loaded(path)) {
        error = path + " is loaded already; a run needs a fresh copy";
        return false;
    }
    std::string reason;
    void* module = library_open(path, reason);
    if (module == nullptr) {
        error = "cannot load " + path + ": " + reason;
        return false;
    }
    for (const ImportPatch& patch : clock_and_keys) {
        if (!library_redirect_import(module, patch.dll, patch.function, patch.replacement)) {
            error = path + " does not import " + patch.function + " from " + patch.dll;
            library_close(module);
            return false;
        }
    }
    library.handle = module;
    library.dll_main = nullptr; // the system loader has called it
    return true;
}

void unload_plugin(PluginLibrary& library) {
    if (library.handle != nullptr) {
        library_close(library.handle);
    }
    library = PluginLibrary{};
}

void* plugin_symbol(const PluginLibrary& library, const char* name) {
    return library.handle != nullptr ? library_symbol(library.handle, name) : nullptr;
}

std::uintptr_t plugin_offset(const PluginLibrary& library, const void* address) {
    return library_offset(library.handle, nullptr, address);
}
