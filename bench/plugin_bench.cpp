// The plugin's own time per frame, against a host that answers every native
// at once: what Varnel adds to the game's frame beyond the natives themselves.
#include "game/plugin_facts.h"
#include "instant_host.h"
#include "platform/host.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#ifndef VARNEL_PLUGIN_PATH
#define VARNEL_PLUGIN_PATH ""
#endif

namespace {

const char* plugin_path() {
    const char* path = std::getenv("VARNEL_PLUGIN");
    return path != nullptr ? path : VARNEL_PLUGIN_PATH;
}

void hold(InstantHost& host, int vk, std::uint32_t ms) {
    host.keys[vk] = true;
    instant_run_ms(host, ms);
    host.keys[vk] = false;
}

// F8, then the fades and the default model: the officer menu is open.
void open_officer_menu(InstantHost& host) {
    hold(host, vk_f8, 16);
    instant_run_ms(host, 3500);
}

// Back closes the officer menu, confirms no partners and closes the vehicle
// menu; then the last waits of the duty start and the command pause.
void go_on_duty(InstantHost& host) {
    open_officer_menu(host);
    hold(host, vk_back, 5000);
    instant_run_ms(host, 3000);
}

// The host's own cost per frame: five scripts that only wait.
void wait_forever() {
    for (;;) {
        scriptWait(0);
    }
}

void host_only_frame(benchmark::State& bench) {
    InstantHost host;
    instant_host = &host;
    fiber_init_thread();
    for (int i = 0; i < 5; ++i) {
        instant_register(host, wait_forever);
    }
    instant_run_frame(host);
    for (auto _ : bench) {
        instant_run_frame(host);
    }
    instant_stop(host);
}

// Frames of one situation, all alike; the callout script's 500 ms pass (one
// wait) falls into one frame of 32.
template <void (*Reach)(InstantHost&)> void plugin_frame(benchmark::State& bench) {
    InstantHost host;
    if (!instant_start(host, plugin_path())) {
        bench.SkipWithError("cannot load the plugin");
        return;
    }
    Reach(host);
    const std::uint64_t calls_before = host.host_calls;
    std::uint64_t frames = 0;
    for (auto _ : bench) {
        instant_run_frame(host);
        ++frames;
    }
    bench.counters["host_calls"] = benchmark::Counter(
        static_cast<double>(host.host_calls - calls_before) / static_cast<double>(frames));
    instant_stop(host);
}

void idle_off_duty(InstantHost& host) { instant_run_ms(host, 1000); }

// The worst outfit search (no combination valid: 1200 tests in one frame),
// timed alone: select held in the officer menu puts the model on again after
// every window, and with it comes one search frame.
void outfit_search_frame(benchmark::State& bench) {
    InstantHost host;
    host.variations_valid = false;
    if (!instant_start(host, plugin_path())) {
        bench.SkipWithError("cannot load the plugin");
        return;
    }
    open_officer_menu(host);
    host.keys[vk_space] = true;
    for (auto _ : bench) {
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            instant_run_frame(host);
            const auto end = std::chrono::steady_clock::now();
            if (host.frame_natives > 2000) {
                bench.SetIterationTime(std::chrono::duration<double>(end - start).count());
                break;
            }
        }
    }
    instant_stop(host);
}

BENCHMARK(host_only_frame);
BENCHMARK(plugin_frame<idle_off_duty>)->Name("idle_off_duty_frame");
BENCHMARK(plugin_frame<go_on_duty>)->Name("idle_on_duty_frame");
BENCHMARK(plugin_frame<open_officer_menu>)->Name("officer_menu_frame");
BENCHMARK(outfit_search_frame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The plugin writes KORVAN.log into the working directory.
    const auto work_dir = std::filesystem::temp_directory_path() / "varnel-plugin-bench";
    std::filesystem::create_directories(work_dir);
    std::filesystem::current_path(work_dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
