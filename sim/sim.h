// One simulated game session with the plugin loaded: the entry point for
// tests, the varnel-sim command and the benchmarks.
#pragma once

#include "host/host.h"
#include "host/plugin_loader.h"

#include <cstdint>
#include <memory>
#include <string>

struct SimOptions {
    // The plugin library; empty means the one this build made.
    std::string plugin_path;
    // Where KORVAN.log is written: the game's working directory. Empty means
    // a new folder under the system's temporary directory.
    std::string work_dir;
    std::uint32_t start_tick = 100000;
    std::uint32_t frame_ms = 16;
    int screen_w = 1920;
    int screen_h = 1080;
    // Keep every trace entry, or only the newest trace_ring of them.
    bool keep_full_trace = true;
    std::size_t trace_ring = 256;
    // Each script's fiber stack. Long sanitizer runs go faster with less:
    // AddressSanitizer clears a fiber's whole stack shadow at every switch.
    std::size_t script_stack_size = 512 * 1024;
};

struct Sim {
    SimOptions options;
    std::unique_ptr<Host> host;
    PluginLibrary plugin;
    std::string saved_cwd;
    std::string error; // why the session could not start

    explicit Sim(SimOptions options = {});
    ~Sim();
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    bool ok() const { return error.empty() && host && host->failure.empty(); }
    const std::string& failure() const { return error.empty() ? host->failure : error; }

    World& world() { return host->world; }
    std::uint32_t now() const { return host->now; }
    std::uint64_t frame() const { return host->frame; }

    // One frame; false once the run has failed.
    bool step();
    bool run_frames(std::uint64_t frames);
    // Runs whole frames until at least ms milliseconds of game time have passed.
    bool run_ms(std::uint32_t ms);

    void set_key(int virtual_key, bool down);
    // Holds the key for ms of game time, then releases it.
    bool hold_key(int virtual_key, std::uint32_t ms);

    // The bytes of KORVAN.log in the work directory; empty if there is none.
    std::string log() const;
};

std::string default_plugin_path();
