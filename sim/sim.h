// One simulated game session with the plugin loaded: the entry point for
// tests, the varnel-sim command and the benchmarks.
#pragma once

#include "game/defaults.h"
#include "host/counters.h"
#include "host/plugin_loader.h"
#include "host/trace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The host stays private to the session; the world is the game model's.
struct Host;
struct World;

struct SimOptions {
    // The plugin library; empty means the one this build made.
    std::string plugin_path;
    // Where KORVAN.log is written: the game's working directory. Empty means
    // a new folder under the system's temporary directory.
    std::string work_dir;
    std::uint32_t start_tick = default_start_tick;
    std::uint32_t frame_ms = default_frame_ms;
    // The display's size; frames are drawn at it.
    int screen_w = default_screen_w;
    int screen_h = default_screen_h;
    // What get_screen_resolution answers: the game's 1280x720 unless a test
    // tries the plugin's layout on another canvas, which the game never does.
    int canvas_w = game_canvas_width;
    int canvas_h = game_canvas_height;
    // Keep every trace entry, or only the newest trace_ring of them.
    bool keep_full_trace = true;
    std::size_t trace_ring = default_trace_ring;
    // Each script's fiber stack. Long sanitizer runs go faster with less:
    // AddressSanitizer clears a fiber's whole stack shadow at every switch.
    std::size_t script_stack_size = default_script_stack_size;
};

// What a caller may know of a registered script.
struct SimScript {
    void (*entry)() = nullptr;
    std::uint32_t wake_tick = 0; // the first frame tick at which it runs again
    bool stopped = false;        // parked for good after a failure
};

// Called around every frame the session runs, whichever call runs it (step,
// run_ms, hold_key and the driving helpers all go through step): before the
// frame, and after it whether it ran or failed. For what checks or changes
// the game at every frame: the chaos session, the scenario runner. Either
// may be empty; either may throw to stop the run, which leaves the frame
// unrun (before) or over (after).
struct FrameHooks {
    std::function<void()> before;
    std::function<void()> after;
};

// The session owns its host: callers go through the functions below; no
// file outside sim/sim.* and sim/host names a field of the host.
struct Sim {
    SimOptions options;
    PluginLibrary plugin;
    std::string error; // why the session could not start

    // Starts the host (refused while another session in this process runs),
    // enters the work directory and loads the plugin; ok() tells whether all
    // of that worked.
    explicit Sim(SimOptions options = {});
    // Stops the host, unloads the plugin, goes back to the directory it came
    // from and removes the work directory if this session made it.
    ~Sim();
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    bool ok() const;
    const std::string& failure() const;

    World& world();
    const World& world() const;
    std::uint32_t now() const;
    std::uint64_t frame() const;

    // Game time each frame advances the clock by; a change holds from the next frame on.
    std::uint32_t frame_ms() const;
    void set_frame_ms(std::uint32_t ms);

    // The run fails once a script makes more than this many host calls
    // without waiting; 0 (the default) sets no limit.
    std::uint64_t watchdog_calls() const;
    void set_watchdog_calls(std::uint64_t calls);

    // Calls into the host so far, by kind.
    const HostCounters& counters() const;

    // Every native call so far (or the newest, when the options keep a ring).
    const Trace& trace() const;
    // Registers an observer told of each native call once it is in the
    // trace; see trace_observe. The handle must not outlive the session.
    [[nodiscard]] TraceObservation observe_trace(TraceObserver observer);
    // The index trace entries carry for this text (see trace_text), so an
    // observer can compare indices instead of texts.
    std::uint32_t trace_text_index(const char* text);

    // The scripts the plugin registered, in registration order.
    std::size_t script_count() const;
    SimScript script(std::size_t index) const;

    bool key_down(int virtual_key) const;

    // One frame; false once the run has failed.
    bool step();
    // Replaces the hooks. The session keeps them until replaced: set empty
    // ones before what they use is gone.
    void set_frame_hooks(FrameHooks hooks);
    bool run_frames(std::uint64_t frames);
    // Runs whole frames until at least ms milliseconds of game time have passed.
    bool run_ms(std::uint32_t ms);

    void set_key(int virtual_key, bool down);
    // Holds the key for ms of game time, then releases it.
    bool hold_key(int virtual_key, std::uint32_t ms);

    // The bytes of KORVAN.log in the work directory; empty if there is none.
    std::string log() const;

  private:
    std::unique_ptr<Host> host_;
    FrameHooks hooks_;
    std::string saved_cwd_;
    bool made_work_dir_ = false;
};

// True while a script's own code runs in the active session, false inside
// the host's functions, between frames and with no session: tells the
// plugin's work (its allocations, its time) from the simulator's.
bool plugin_code_running();

std::string default_plugin_path();

// For a fault report: what the active session was doing (the frame and game
// time, the script whose turn it was, the native being called and the newest
// native calls). Appends nothing when no session runs.
void describe_active_session(std::string& context);

// In a game process: from now on a fault of the plugin (a crash signal, an
// exception thrown out of a script, the watchdog's stop, whose report says
// watchdog_what) calls flush, sends the parent one message of fault_kind
// holding the report's text (what happened, what the session was doing, the
// plugin's backtrace) and ends the process.
void send_faults_to_parent(int to_parent, std::uint8_t fault_kind, std::string watchdog_what,
                           std::function<void()> flush = {});
