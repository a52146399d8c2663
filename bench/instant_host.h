// A script host that answers every native at once, for timing the plugin's
// own work: no trace, no game model, no allocation. It runs the registered
// scripts as fibers on a virtual clock like the simulator, and gives each
// native a fixed answer (the player alive, every model loaded, a 1920 x 1080
// screen), enough for the plugin to go on duty and open its menus.
#pragma once

#include "game/defaults.h"
#include "platform/fiber.h"

#include <cstdint>

struct InstantScript {
    void (*entry)() = nullptr;
    Fiber fiber;
    std::uint32_t wake_tick = 0;
};

struct InstantHost {
    InstantScript scripts[8];
    int script_count = 0;
    int current = -1;
    std::uint32_t now = default_start_tick;
    std::uint32_t frame_ms = default_frame_ms;
    bool keys[256] = {};
    // The game's one answer to every component variation check.
    bool variations_valid = true;
    // Calls into the host so far, and natives of the frame being run.
    std::uint64_t host_calls = 0;
    std::uint64_t frame_natives = 0;
    // The native call being built.
    std::uint64_t hash = 0;
    std::uint64_t args[32] = {};
    int argc = 0;
    std::uint64_t result[3] = {};
};

// The host the plugin's imports reach; one at a time.
extern InstantHost* instant_host;

// Makes host the active one and loads a fresh copy of the plugin library,
// whose entry registers its scripts. False when the library can't be loaded.
bool instant_start(InstantHost& host, const char* plugin_path);
// Unloads the plugin and frees the scripts' fibers.
void instant_stop(InstantHost& host);
// Registers a script directly, without a plugin (the host's own baseline).
void instant_register(InstantHost& host, void (*entry)());
// Advances the clock one frame and runs every script whose wake time has come.
void instant_run_frame(InstantHost& host);
void instant_run_ms(InstantHost& host, std::uint32_t ms);
