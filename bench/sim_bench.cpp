// The simulator's speed: simulated frames per second of wall time over one
// hour of 60 fps play (216000 frames), the plugin and the game model included,
// with the trace kept as a ring as long runs keep it.
#include "driving.h"
#include "game/plugin_facts.h"
#include "game/world.h"
#include "sim.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::uint64_t hour_of_frames = 60ull * 60ull * 60ull;

SimOptions long_run_options() {
    SimOptions options;
    options.keep_full_trace = false;
    return options;
}

// A shift as a player starts it: the default officer, two partners, the
// first patrol car; then available for calls, the spotlight on.
bool start_shift(Sim& sim) {
    return go_on_duty_choosing(sim, {.partners = 2, .patrol_car = true}) &&
           tap_command(sim, vk_f8) && tap_command(sim, vk_f9);
}

// The rest of the hour: a service request every 20 s, every callout offer
// accepted, and each callout's driver brought down after 15 s of watching.
bool play_until(Sim& sim, std::uint64_t last_frame) {
    const int requests[] = {vk_f5, vk_f6, vk_f7};
    int next_request = 0;
    std::uint32_t since_request = 0;
    std::uint32_t since_callout = 0;
    while (sim.frame() < last_frame) {
        if (!sim.step()) {
            return false;
        }
        const std::uint32_t frame_ms = sim.frame_ms();
        since_request += frame_ms;
        since_callout += frame_ms;
        sim.set_key(vk_space, drawn_now(sim, "Accept"));
        if (since_request >= 20000) {
            since_request = 0;
            if (!tap_key(sim, requests[next_request])) {
                return false;
            }
            next_request = (next_request + 1) % 3;
        }
        if (since_callout >= 15000) {
            since_callout = 0;
            for (auto& [handle, entity] : sim.world().entities) {
                if (entity.wandering && !entity.dead) {
                    kill_entity(sim.world(), handle);
                }
            }
        }
    }
    return true;
}

void shift_hour(benchmark::State& bench) {
    std::uint64_t frames = 0;
    std::uint64_t natives = 0;
    std::uint64_t callouts = 0;
    for (auto _ : bench) {
        Sim sim(long_run_options());
        if (!start_shift(sim) || !play_until(sim, hour_of_frames)) {
            bench.SkipWithError(sim.failure().c_str());
            return;
        }
        frames += sim.frame();
        natives += sim.trace().total;
        const std::string log = sim.log();
        for (auto at = log.find("C1_0030"); at != std::string::npos;
             at = log.find("C1_0030", at + 1)) {
            ++callouts;
        }
    }
    bench.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    bench.counters["callouts"] = benchmark::Counter(static_cast<double>(callouts));
    bench.counters["natives_per_frame"] =
        benchmark::Counter(static_cast<double>(natives) / static_cast<double>(frames));
}

void idle_hour(benchmark::State& bench) {
    std::uint64_t frames = 0;
    for (auto _ : bench) {
        Sim sim(long_run_options());
        if (!sim.run_frames(hour_of_frames)) {
            bench.SkipWithError(sim.failure().c_str());
            return;
        }
        frames += sim.frame();
    }
    bench.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(idle_hour)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(shift_hour)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
