// The shape of the plugin's entry point, which the loader calls: its
// DllMain(module, reason, reserved), and the reason it is called with when
// the library is loaded.
#pragma once

using PluginEntry = int (*)(void* module, unsigned long reason, void* reserved);
constexpr unsigned long plugin_attach_reason = 1; // DLL_PROCESS_ATTACH
