// Everything of the simulated host that the plugin reaches: the five
// script-host functions, the clock, the key levels and the shape of the entry
// point the loader calls (host/plugin_entry.h). Each system's seam
// (seam_posix.cpp, seam_win32.cpp) forwards the plugin's imports to these;
// nothing else outside the host calls them.
// Every function here acts on the active host (see host_start) and must be
// called on a script's fiber, except host_tick and host_key_state.
#pragma once

#include "host/plugin_entry.h"

#include <cstdint>

void host_script_register(void (*script)());
void host_script_wait(std::uint32_t milliseconds);
void host_native_init(std::uint64_t hash);
void host_native_push(std::uint64_t slot);
std::uint64_t* host_native_call();
std::uint32_t host_tick();
std::int16_t host_key_state(int virtual_key);
