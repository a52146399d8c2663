// Loading the plugin library and finding its entry point, per platform.
#pragma once

#include "host/plugin_entry.h"

#include <cstdint>
#include <string>

struct PluginLibrary {
    void* handle = nullptr;
    // The entry point, where the platform lets the host call it again (tests
    // try other reasons); null where only the system loader calls it.
    PluginEntry dll_main = nullptr;
};

// Loads a fresh copy of the library, its static data at its initial values,
// and attaches it: its DllMain runs with DLL_PROCESS_ATTACH, so its scripts
// are registered with the active host by the time this returns.
bool load_plugin(const std::string& path, PluginLibrary& library, std::string& error);
void unload_plugin(PluginLibrary& library);

// The address of a symbol the loaded library exports; null when it has none.
void* plugin_symbol(const PluginLibrary& library, const char* name);

// Where an address lies in the loaded library, counted from the library's
// first byte (the offset its symbol table gives, less the preferred base).
std::uintptr_t plugin_offset(const PluginLibrary& library, const void* address);
