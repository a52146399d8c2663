// Loading Varnel.asi as the game would: the stand-in ScriptHookV.dll is hooked
// up to the simulator's host first, then LoadLibrary maps the plugin, binds its
// imports to the stand-in and runs its DllMain. Its clock and key imports are
// then pointed at the virtual clock and keys by rewriting its import table.
#include "host/plugin_calls.h"
#include "platform/plugin_loader.h"
#include "platform/script_host_win32.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <windows.h>

namespace {

DWORD WINAPI virtual_tick_count() { return host_tick(); }
SHORT WINAPI virtual_key_state(int virtual_key) { return host_key_state(virtual_key); }

const ScriptHostCalls simulator_host = {host_script_register, host_script_wait, host_native_init,
                                        host_native_push, host_native_call};

template <typename Function> Function function_from(FARPROC address) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

std::string system_error(const char* what, DWORD code) {
    char text[96];
    std::snprintf(text, sizeof text, "%s (Windows error %lu)", what, code);
    return text;
}

bool connect_script_host(std::string& error) {
    // Found in the runner's own folder, where the build puts both.
    HMODULE standin = LoadLibraryW(L"ScriptHookV.dll");
    if (standin == nullptr) {
        error = system_error("cannot load the stand-in ScriptHookV.dll", GetLastError());
        return false;
    }
    auto connect =
        function_from<ScriptHostConnect>(GetProcAddress(standin, script_host_connect_name));
    if (connect == nullptr) {
        error = "the ScriptHookV.dll found is not the simulator's stand-in";
        return false;
    }
    connect(&simulator_host);
    return true;
}

// Points the module's import of dll!function at the replacement. False when
// the module does not import it by name.
bool patch_import(HMODULE module, const char* dll, const char* function, const void* replacement) {
    auto* base = reinterpret_cast<std::uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return false;
    }
    for (const auto* descriptor =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) {
            continue;
        }
        // The lookup table keeps the names; the address table is what calls go through.
        const DWORD lookup_rva = descriptor->OriginalFirstThunk != 0
                                     ? descriptor->OriginalFirstThunk
                                     : descriptor->FirstThunk;
        const auto* lookup = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + lookup_rva);
        auto* address = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->FirstThunk);
        for (; lookup->u1.AddressOfData != 0; ++lookup, ++address) {
            if (IMAGE_SNAP_BY_ORDINAL64(lookup->u1.Ordinal)) {
                continue;
            }
            const auto* by_name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + lookup->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) {
                continue;
            }
            DWORD old_protection = 0;
            if (!VirtualProtect(&address->u1.Function, sizeof address->u1.Function, PAGE_READWRITE,
                                &old_protection)) {
                return false;
            }
            address->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
            VirtualProtect(&address->u1.Function, sizeof address->u1.Function, old_protection,
                           &old_protection);
            return true;
        }
    }
    return false;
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
    namespace fs = std::filesystem;
    // A bare file name is searched for as Windows does, starting in the runner's folder.
    const fs::path file =
        fs::path(path).has_parent_path() ? fs::absolute(path).make_preferred() : fs::path(path);
    if (GetModuleHandleW(file.c_str()) != nullptr) {
        error = path + " is loaded already; a run needs a fresh copy";
        return false;
    }
    HMODULE module = LoadLibraryW(file.c_str());
    if (module == nullptr) {
        error = "cannot load " + path + ": " + system_error("LoadLibrary failed", GetLastError());
        return false;
    }
    for (const ImportPatch& patch : clock_and_keys) {
        if (!patch_import(module, patch.dll, patch.function, patch.replacement)) {
            error = path + " does not import " + patch.function + " from " + patch.dll;
            FreeLibrary(module);
            return false;
        }
    }
    library.handle = module;
    library.dll_main = nullptr; // the system loader has called it
    return true;
}

void unload_plugin(PluginLibrary& library) {
    if (library.handle != nullptr) {
        FreeLibrary(static_cast<HMODULE>(library.handle));
    }
    library = PluginLibrary{};
}

void* plugin_symbol(const PluginLibrary& library, const char* name) {
    if (library.handle == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(
        reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(library.handle), name)));
}

std::uintptr_t plugin_offset(const PluginLibrary& library, const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) -
           reinterpret_cast<std::uintptr_t>(library.handle);
}
