/*
 * Runs one host and one plugin library as a session that is stepped frame by frame. The
 * constructor passes the options to the host, starts it, moves the process into the work folder
 * and then loads the plugin; the destructor stops the host before it unloads the plugin and goes
 * back. The run calls all go through step, so hooks and failures work the same for each. A failure
 * may sit in the session's own error or in the host, and ok and failure look at both.
 */
#include "sim.h"

#include "game/plugin_facts.h"
#include "host/fault_context.h"
#include "host/host.h"
#include "platform/fault_report.h"
#include "platform/files.h"
#include "platform/game_process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef VARNEL_PLUGIN_PATH
#define VARNEL_PLUGIN_PATH ""
#endif

namespace fs = std::filesystem;

// The environment wins over the built-in path. A variable that is set but empty still counts as
// set.
std::string default_plugin_path() {
    if (const char* path = std::getenv("VARNEL_PLUGIN")) {
        return path;
    }
    return VARNEL_PLUGIN_PATH;
}

Sim::Sim(SimOptions opts) : options(std::move(opts)), host_(std::make_unique<Host>()) {
    host_->frame_ms = options.frame_ms;
    host_->world.screen.width = options.screen_w;
    host_->world.screen.height = options.screen_h;
    host_->world.screen.canvas_width = options.canvas_w;
    host_->world.screen.canvas_height = options.canvas_h;
    host_->trace.keep_all = options.keep_full_trace;
    host_->trace.ring_size = options.trace_ring;
    host_->stack_size = options.script_stack_size;
    // Leaves before the folder changes, so a refused second session can't move the first one's
    // working directory.
    if (!host_start(*host_, options.start_tick)) {
        error = host_->failure;
        return;
    }
    // Each call below overwrites ec, so the final check sees the result of entering the folder,
    // which also fails when the folder couldn't be made.
    std::error_code ec;
    if (options.plugin_path.empty()) {
        options.plugin_path = default_plugin_path();
    } else {
        // A path given means what it meant where the command started, not in
        // the work folder entered below; nor is a bare name looked up in the
        // system's library folders.
        options.plugin_path = fs::absolute(options.plugin_path, ec).string();
    }
    if (options.work_dir.empty()) {
        options.work_dir = make_temp_dir("varnel-run");
        made_work_dir_ = !options.work_dir.empty();
    } else {
        options.work_dir = fs::absolute(options.work_dir, ec).string();
    }
    fs::create_directories(options.work_dir, ec);
    saved_cwd_ = fs::current_path(ec).string();
    fs::current_path(options.work_dir, ec);
    if (ec) {
        error = "cannot enter " + options.work_dir;
        return;
    }
    // The plugin opens KORVAN.log by its bare name, so the work folder must be current before its
    // code runs.
    load_plugin(options.plugin_path, plugin, error);
}

Sim::~Sim() {
    // A refused session is not the active one and must leave the running host alone. The host
    // stops while the library holding the scripts' code is still loaded.
    if (active_host == host_.get()) {
        host_stop(*host_);
        unload_plugin(plugin);
    }
    if (!saved_cwd_.empty()) {
        std::error_code ec;
        // Comes before the removal below, since some systems refuse to remove a process's current
        // folder.
        fs::current_path(saved_cwd_, ec);
    }
    if (made_work_dir_) {
        remove_dir_tree(options.work_dir);
    }
}

bool Sim::ok() const { return error.empty() && host_->failure.empty(); }
const std::string& Sim::failure() const { return error.empty() ? host_->failure : error; }

World& Sim::world() { return host_->world; }
const World& Sim::world() const { return host_->world; }
std::uint32_t Sim::now() const { return host_->now; }
std::uint64_t Sim::frame() const { return host_->frame; }

// Once the session has failed, no frame runs, but both hooks are still called.
bool Sim::step() {
    if (hooks_.before) {
        hooks_.before();
    }
    const bool running = ok() && host_run_frame(*host_);
    if (hooks_.after) {
        hooks_.after();
    }
    return running;
}

void Sim::set_frame_hooks(FrameHooks hooks) { hooks_ = std::move(hooks); }

bool Sim::run_frames(std::uint64_t frames) {
    for (std::uint64_t i = 0; i < frames; ++i) {
        if (!step()) {
            return false;
        }
    }
    return ok();
}

// The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32 ms. With 16
// ms frames, a run of 20 ms takes two frames.
bool Sim::run_ms(std::uint32_t ms) {
    const std::uint32_t start = now();
    while (now() - start < ms) {
        if (!step()) {
            return false;
        }
    }
    return ok();
}

void Sim::set_key(int virtual_key, bool down) {
    if (virtual_key >= 0 && virtual_key < 256) {
        host_->keys[virtual_key] = down;
    }
}

// The key is released even when the run fails midway. With 0 ms no frame runs, so none sees the
// press.
bool Sim::hold_key(int virtual_key, std::uint32_t ms) {
    set_key(virtual_key, true);
    const bool running = run_ms(ms);
    set_key(virtual_key, false);
    return running;
}

std::uint32_t Sim::frame_ms() const { return host_->frame_ms; }
void Sim::set_frame_ms(std::uint32_t ms) { host_->frame_ms = ms; }

std::uint64_t Sim::watchdog_calls() const { return host_->watchdog_calls; }
void Sim::set_watchdog_calls(std::uint64_t calls) { host_->watchdog_calls = calls; }

const HostCounters& Sim::counters() const { return host_->counters; }

const Trace& Sim::trace() const { return host_->trace; }
TraceObservation Sim::observe_trace(TraceObserver observer) {
    return trace_observe(host_->trace, std::move(observer));
}

std::uint32_t Sim::trace_text_index(const char* text) { return trace_text(host_->trace, text); }

std::size_t Sim::script_count() const { return host_->scripts.size(); }
// Returns a snapshot that later frames don't update; at throws for an index past the end.
SimScript Sim::script(std::size_t index) const {
    const ScriptSlot& slot = host_->scripts.at(index);
    return SimScript{slot.entry, slot.wake_tick, slot.stopped};
}

bool Sim::key_down(int virtual_key) const {
    return virtual_key >= 0 && virtual_key < 256 && host_->keys[virtual_key];
}

bool plugin_code_running() { return active_host != nullptr && active_host->in_plugin; }

std::string Sim::log() const {
    std::ifstream file(fs::path(options.work_dir) / log_file_name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void describe_active_session(std::string& context) { describe_active_host(context); }

void send_faults_to_parent(int to_parent, std::uint8_t fault_kind, std::string watchdog_what,
                           std::function<void()> flush) {
    FaultHandling handling;
    handling.describe = describe_active_session;
    handling.flush = std::move(flush);
    // Captured by value, because a fault calls this long after the installing function has
    // returned.
    handling.send = [to_parent, fault_kind](const FaultReport& report) {
        game_process_send(to_parent, fault_kind, fault_report_text(report));
    };
    handling.watchdog_what = std::move(watchdog_what);
    fault_handling_install(std::move(handling));
}
