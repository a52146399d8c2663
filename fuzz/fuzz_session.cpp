// libFuzzer target: one fresh plugin session per input. The input is read
// as records of three bytes, each an action (a key pressed or let go, or a
// game event) followed by a stretch of frames; the same monitor as the
// chaos soak checks every native call and every frame, and any violation
// aborts the run so libFuzzer keeps the input.
//
// Record: [action] [argument] [frames]
//   action % 32: 0..6 toggle a command key, 7..13 toggle a menu key,
//     14 kill the player (revive after argument * 64 ms), 15 revive,
//     16/17 delete/kill partner (argument % 6), 18/19 delete/destroy the
//     patrol car, 20/21 kill/delete the callout driver, 22 delete the
//     callout vehicle, 23 a model unavailable for 10 s, 24 a model slow
//     (argument frames), 25 the log unwritable (argument * 64 ms), 26 the
//     screen resized, 27/28 aim at an entity, 29 a wanted level,
//     30 an incident ended by the game, 31 a clothing component with
//     (argument / 16) drawables and (argument % 16) textures valid.
//   frames: (frames % 32) + 1 frames of a length chosen by frames / 32:
//     16, 16, 16, 33, 100, 500, 2000 or 4000 ms, so an input can wait out
//     the callout generator's minute in a few records.
// The first byte, if any, picks the clock's start: below 128 the usual
// tick, otherwise byte * 4096 ms before the 32-bit wrap.
#include "chaos/faults.h"
#include "chaos/monitor.h"
#include "game/plugin_facts.h"
#include "game/world.h"
#include "platform/files.h"
#include "sim.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Coverage of the plugin as the game sees it: which native follows which,
// per script. The plugin library is loaded fresh for every input and is not
// instrumented itself, so this is how libFuzzer tells new behaviour apart.
constexpr std::size_t feature_count = 1 << 16;
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t features[feature_count];

constexpr std::uint64_t max_frames = 6000;
constexpr std::uint32_t frame_lengths[] = {16, 16, 16, 33, 100, 500, 2000, 4000};

struct Resolution {
    int width;
    int height;
};
constexpr Resolution resolutions[] = {{1920, 1080}, {1280, 720}, {800, 600},  {3840, 2160},
                                      {1080, 1920}, {320, 200},  {1366, 768}, {640, 480}};

const std::string& work_dir() {
    static const std::string dir = [] {
        std::string made = make_temp_dir("varnel-fuzz");
        if (made.empty()) {
            std::abort();
        }
        return made;
    }();
    return dir;
}

int nth_entity(World& world, std::uint8_t n) {
    if (world.entities.empty()) {
        return 0;
    }
    auto it = world.entities.begin();
    std::advance(it, n % world.entities.size());
    return it->second.deleted ? 0 : it->first;
}

void apply(Faults& faults, std::uint8_t action, std::uint8_t argument) {
    Sim& sim = faults.sim;
    World& world = sim.world();
    const Monitor& monitor = faults.monitor;
    switch (action % 32) {
    case 14:
        faults.kill_player(Fault::death_idle, 16u + argument * 64u);
        break;
    case 15:
        faults.revive_player();
        break;
    case 16:
    case 17:
        faults.delete_or_kill(monitor.made.partner_slots[argument % 6], action % 32 == 17,
                              Fault::partner_deleted);
        break;
    case 18:
    case 19:
        faults.delete_or_kill(monitor.made.patrol_car, action % 32 == 19,
                              Fault::patrol_car_deleted);
        break;
    case 20:
    case 21:
        faults.delete_or_kill(monitor.made.current_driver, action % 32 == 20, Fault::driver_killed);
        break;
    case 22:
        faults.delete_or_kill(monitor.made.current_callout_vehicle, false,
                              Fault::callout_vehicle_deleted);
        break;
    case 23:
        faults.make_model_unavailable(
            faults.checked_models[argument % faults.checked_models.size()], 10000);
        break;
    case 24:
        faults.make_model_slow(faults.streamed_models[argument % faults.streamed_models.size()],
                               argument, 30000);
        break;
    case 25:
        faults.block_log(16u + argument * 64u);
        break;
    case 26: {
        const Resolution size = resolutions[argument % std::size(resolutions)];
        faults.resize_screen(size.width, size.height);
        break;
    }
    case 27:
    case 28:
        faults.set_target(action % 32 == 27, argument < 32 ? 0 : nth_entity(world, argument));
        break;
    case 29:
        faults.set_wanted_level(argument % 6);
        break;
    case 30:
        if (!world.incidents.empty()) {
            auto it = world.incidents.begin();
            std::advance(it, argument % world.incidents.size());
            faults.end_incident(it->first);
        }
        break;
    case 31:
        faults.set_clothing_limits(argument % 12, argument / 16, argument % 16);
        break;
    default: {
        const int slot = action % 32;
        const int key = slot < 7 ? duty_command_keys[slot] : menu_group_keys[slot - 7];
        sim.set_key(key, !sim.key_down(key));
        break;
    }
    }
}

[[noreturn]] void report_and_abort(const Monitor& monitor) {
    for (const Violation& v : monitor.violations.kept) {
        std::fprintf(stderr, "\n-- frame %llu, tick %u: %s: %s\n",
                     static_cast<unsigned long long>(v.frame), v.tick, v.rule.c_str(),
                     v.detail.c_str());
        for (const std::string& line : v.trace_tail) {
            std::fprintf(stderr, "   %s\n", line.c_str());
        }
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    fs::remove_all(fs::path(work_dir()) / log_file_name, ec);
    fs::remove_all(fs::path(work_dir()) / log_aside, ec);

    SimOptions options;
    options.work_dir = work_dir();
    options.keep_full_trace = false;
    options.trace_ring = 128;
    if (size > 0 && data[0] >= 128) {
        options.start_tick = 0u - static_cast<std::uint32_t>(data[0]) * 4096u;
    }
    Sim sim(options);
    if (!sim.ok()) {
        std::fprintf(stderr, "varnel-fuzz: %s\n", sim.failure().c_str());
        std::abort();
    }
    sim.world().screen.keep_frames = 2;
    sim.set_watchdog_calls(100000);
    {
        Monitor monitor(sim, MonitorOptions{4, 30});
        Faults faults(sim, monitor);
        std::uint64_t last[8] = {};
        const TraceObservation observation =
            sim.observe_trace([&](const Trace&, const TraceEntry& entry) {
                const std::size_t script = static_cast<std::size_t>(entry.script) & 7;
                const std::uint64_t edge = (last[script] * 31) ^ entry.native->hash ^ script;
                ++features[(edge ^ (edge >> 29)) % feature_count];
                last[script] = entry.native->hash;
            });

        std::uint64_t frames = 0;
        for (std::size_t at = 1; at + 3 <= size && frames < max_frames; at += 3) {
            apply(faults, data[at], data[at + 1]);
            const std::uint8_t run = data[at + 2];
            sim.set_frame_ms(frame_lengths[run / 32]);
            for (int n = 0; n <= run % 32 && frames < max_frames; ++n, ++frames) {
                faults.before_frame();
                const bool running = sim.step();
                if (!monitor.end_frame() || !running || monitor.violations.count != 0) {
                    report_and_abort(monitor);
                }
            }
        }
        monitor.finish();
        if (monitor.violations.count != 0) {
            report_and_abort(monitor);
        }
    }
    return 0;
}
