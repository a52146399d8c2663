// Loading the plugin library and finding its entry point, per platform.
#pragma once

#include <string>

struct PluginLibrary {
    void* handle = nullptr;
    int (*dll_main)(void* module, unsigned long reason, void* reserved) = nullptr;
};

// Loads a fresh copy of the library: its static data starts at its initial values.
bool load_plugin(const std::string& path, PluginLibrary& library, std::string& error);
void unload_plugin(PluginLibrary& library);
