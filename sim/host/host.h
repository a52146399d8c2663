// The simulated script host: runs the plugin's registered scripts as
// cooperative fibers on a virtual millisecond clock, one frame at a time, and
// carries every native call to the game model, recording it in the trace.
#pragma once

#include "game/defaults.h"
#include "game/native_call.h"
#include "game/world.h"
#include "host/counters.h"
#include "host/plugin_calls.h"
#include "host/trace.h"
#include "platform/fiber.h"

#include <cstdint>
#include <string>
#include <vector>

struct ScriptSlot {
    void (*entry)() = nullptr;
    Fiber fiber;
    std::uint32_t wake_tick = 0;
    bool stopped = false; // parked for good after a failure
};

constexpr std::size_t max_scripts = 16;
// The arguments a script may push for one call; the game's rows take fewer
// (native_max_args), and a call whose count is not its row's fails.
constexpr int max_pushed_args = 32;
static_assert(native_max_args <= max_pushed_args);

struct Host {
    World world;
    Trace trace;
    std::vector<ScriptSlot> scripts;
    std::uint32_t start_tick = 0;
    std::uint32_t now = 0;
    std::uint32_t frame_ms = default_frame_ms;
    std::uint64_t frame = 0;
    int current_script = -1;
    bool keys[256] = {};
    HostCounters counters;
    // Fails the run once a script makes more host calls than this without
    // waiting: in the game it would hang every other script. 0: no limit.
    std::uint64_t watchdog_calls = 0;
    // True while a script's own code runs; false inside the host's functions
    // and between frames. Tells the plugin's work (its allocations, its time)
    // from the host's.
    bool in_plugin = false;
    // The native call being built.
    bool call_open = false;
    std::uint64_t call_hash = 0;
    std::uint64_t call_args[max_pushed_args] = {};
    int call_argc = 0;
    NativeCall call;
    // The native whose handler runs now, for a fault report.
    const NativeInfo* native_running = nullptr;
    // Set when the run can't go on: an unknown native, a wrong argument count,
    // a host function used outside a script.
    std::string failure;
    std::size_t stack_size = default_script_stack_size;
};

// The host the plugin's calls reach: set by host_start, cleared by
// host_stop. One at a time per process.
extern Host* active_host;

// Makes this the active host and starts its clock and world at start_tick;
// set the host's options (frame length, screen, trace, stack size) first.
// False, with the reason in host.failure, while another host is active.
bool host_start(Host& host, std::uint32_t start_tick);
// Runs one frame: advances the clock, then resumes, in registration order,
// every script whose wake time has come. False once the run has failed.
bool host_run_frame(Host& host);
// Frees the scripts' fibers and, if this host is the active one, leaves no
// host active. Never called from a script.
void host_stop(Host& host);
// Ends the run with a message; inside a script, parks that script for good.
void host_fail(Host& host, const char* message);

// Readable script names, by registration index.
const char* script_name(int index);
