#include "sim.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#ifndef VARNEL_PLUGIN_PATH
#define VARNEL_PLUGIN_PATH ""
#endif

namespace fs = std::filesystem;

std::string default_plugin_path() {
    if (const char* path = std::getenv("VARNEL_PLUGIN")) {
        return path;
    }
    return VARNEL_PLUGIN_PATH;
}

namespace {

// A new, empty folder: create_directory fails on a name already taken, so two
// sessions never share one.
std::string make_work_dir() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "varnel-run-%08x", static_cast<unsigned>(entropy()));
        if (fs::create_directory(base / name, ec)) {
            return (base / name).string();
        }
    }
    return {};
}

} // namespace

Sim::Sim(SimOptions opts) : options(std::move(opts)), host(std::make_unique<Host>()) {
    if (active_host != nullptr) {
        error = "another simulated session is running in this process";
        return;
    }
    if (options.plugin_path.empty()) {
        options.plugin_path = default_plugin_path();
    }
    if (options.work_dir.empty()) {
        options.work_dir = make_work_dir();
    }
    std::error_code ec;
    fs::create_directories(options.work_dir, ec);
    saved_cwd = fs::current_path(ec).string();
    fs::current_path(options.work_dir, ec);
    if (ec) {
        error = "cannot enter " + options.work_dir;
        return;
    }
    active_host = host.get();
    host->frame_ms = options.frame_ms;
    host->world.screen.width = options.screen_w;
    host->world.screen.height = options.screen_h;
    host->trace.keep_all = options.keep_full_trace;
    host->trace.ring_size = options.trace_ring;
    host->stack_size = options.script_stack_size;
    host_start(*host, options.start_tick);
    load_plugin(options.plugin_path, plugin, error);
}

Sim::~Sim() {
    if (active_host == host.get()) {
        host_stop(*host);
        unload_plugin(plugin);
        active_host = nullptr;
    }
    if (!saved_cwd.empty()) {
        std::error_code ec;
        fs::current_path(saved_cwd, ec);
    }
}

bool Sim::step() { return ok() && host_run_frame(*host); }

bool Sim::run_frames(std::uint64_t frames) {
    for (std::uint64_t i = 0; i < frames; ++i) {
        if (!step()) {
            return false;
        }
    }
    return ok();
}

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
        host->keys[virtual_key] = down;
    }
}

bool Sim::hold_key(int virtual_key, std::uint32_t ms) {
    set_key(virtual_key, true);
    const bool running = run_ms(ms);
    set_key(virtual_key, false);
    return running;
}

std::string Sim::log() const {
    std::ifstream file(fs::path(options.work_dir) / "KORVAN.log", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}
