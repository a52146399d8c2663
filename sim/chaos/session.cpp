/*
 * Plays one seeded session from start to finish and fills in its SessionReport. The main loop lets
 * the ChaosDriver act, steps the simulation and adds up simulated time; the frame hooks apply due
 * faults before each frame and run the monitor's checks after it. Once the time is up,
 * drain_and_probe calms the faults and drives the plugin through a whole shift with keys, reading
 * the answers from the monitor's state. Last, the monitor finishes its tally and the figures are
 * copied out while the simulation still exists.
 */
#include "chaos/session.h"

#include "game/world.h"

#include "chaos/chaos_driver.h"
#include "driving.h"
#include "game/plugin_facts.h"

#include <chrono>

namespace {

// The session's play and its checks. Every frame, whoever runs it, goes
// through the session's frame hooks; the rest is what the end probe reads
// of the monitor besides driving the plugin.
struct Session {
    Sim& sim;
    Monitor& monitor;
    Faults& faults;
    std::uint64_t frames = 0;

    // The faults due before each frame, the checks after it.
    FrameHooks hooks() {
        // The hooks capture this, so the Session must stay in place for as long as they are
        // installed. They also fire for frames run by the probe, which is why faults and checks
        // need no calls of their own there.
        return {[this] { faults.before_frame(); },
                [this] {
                    monitor.end_frame();
                    ++frames;
                }};
    }

    // Answers whatever menu is open with back, which closes or confirms
    // every one of them, and ends any callout by killing its driver.
    void settle_step() {
        const bool menu = monitor.last_drawn.duty_menu_drawn || monitor.last_drawn.offer_drawn;
        // The key alternates every 12 frames, down in frames 0 to 11, up in 12 to 23, down again
        // from 24, so that a row of menus gets separate presses. With no menu open it is released.
        sim.set_key(vk_back, menu && (frames / 12) % 2 == 0);
        if (monitor.state.callout_running) {
            kill_entity(sim.world(), monitor.made.current_driver);
        }
    }

    bool busy() const {
        // Being on duty doesn't count as busy: a shift may go on quietly, and the probe ends it
        // itself by a death.
        const FrameDrawn& drawn = monitor.last_drawn;
        return drawn.duty_menu_drawn || drawn.offer_drawn || monitor.last_moments.fade_started ||
               monitor.last_moments.model_waiting || monitor.state.sequence_running ||
               monitor.state.callout_running || monitor.state.in_reset;
    }

    // Until nothing has been going on for quiet_ms.
    bool settle(std::uint32_t quiet_ms, std::uint32_t limit_ms) {
        // The quiet time starts over at each busy frame. The unsigned difference stays right
        // across the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        std::uint32_t quiet_since = sim.now();
        return run_until(
            sim,
            [&] {
                if (busy()) {
                    quiet_since = sim.now();
                }
                return static_cast<std::uint32_t>(sim.now() - quiet_since) >= quiet_ms;
            },
            limit_ms, [&] { settle_step(); });
    }

    // Until a duty menu with this title is drawn, as the monitor read it.
    bool until_menu(const char* title, std::uint32_t limit_ms) {
        return run_until(
            sim, [&] { return monitor.last_drawn.duty_menu_title == title; }, limit_ms);
    }
};

// After the chaos: every fault ended, the plugin brought to a known state
// (off duty, no menu, no callout), then asked to do its whole job once more.
bool drain_and_probe(Session& run) {
    Sim& sim = run.sim;
    Monitor& monitor = run.monitor;
    run.faults.calm();
    // A failed step is recorded as a violation as well as making the probe return false, so it
    // shows up in both figures. Each later step builds on the state the one before reached, hence
    // the return at the first failure.
    auto fail = [&](const char* step) {
        violate(monitor.violations, "plugin stopped answering", std::string("end probe: ") + step);
        return false;
    };

    if (!run.settle(5000, 600000)) {
        return fail("menus, callouts and death resets come to an end");
    }
    const std::uint64_t resets = monitor.state.resets_completed;
    // The player has to be revived for this to finish: the monitor counts a reset as completed
    // only when the plugin next sees the player alive. The count is taken beforehand, so resets
    // from the chaos don't satisfy the wait.
    kill_player(sim.world());
    sim.run_ms(500);
    revive_player(sim.world());
    if (!run_until(
            sim, [&] { return monitor.state.resets_completed > resets && !monitor.state.in_reset; },
            30000)) {
        return fail("a death ends the shift");
    }
    // The generator may still be counting its minute from the last shift.
    run_until(
        sim, [] { return false; }, 62000, [&] { run.settle_step(); });
    if (!run.settle(2000, 120000)) {
        return fail("the last offer comes to an end");
    }

    // The chaos may have logged the same texts already, so a text counts as logged only if its
    // count has grown since this copy. A text missing from the map counts as 0.
    const auto counts_before = monitor.log.counts;
    auto logged = [&](LogText text) {
        const auto after = monitor.log.counts.find(log_text_name(text));
        const auto before = counts_before.find(log_text_name(text));
        return (after == monitor.log.counts.end() ? 0 : after->second) >
               (before == counts_before.end() ? 0 : before->second);
    };

    sim.hold_key(vk_f8, 150);
    if (!run.until_menu("Select Officer", 8000) || !logged(LogText::kp0010)) {
        return fail("F8 starts a shift");
    }
    sim.hold_key(vk_back, 200);
    if (!run.until_menu("Partners", 4000)) {
        return fail("back closes the officer menu");
    }
    sim.hold_key(vk_back, 200);
    if (!run.until_menu("Select Vehicle", 4000)) {
        return fail("back confirms no partners");
    }
    // Read before the key press, since a car left from an earlier shift would otherwise pass for
    // the new one.
    const int old_car = monitor.made.patrol_car;
    sim.hold_key(vk_space, 200);
    if (!run_until(
            sim,
            [&] { return !monitor.state.sequence_running && monitor.made.patrol_car != old_car; },
            6000)) {
        return fail("the patrol car comes and the duty start ends");
    }
    sim.run_ms(1100);
    if (!monitor.last_drawn.banner) {
        return fail("the status lines show on duty");
    }
    // F8 is pressed only if the officer isn't available yet; the offer awaited next depends on
    // that state.
    if (!monitor.last_drawn.available) {
        sim.hold_key(vk_f8, 150);
        if (!run_until(
                sim, [&] { return monitor.last_drawn.available; }, 4000)) {
            return fail("F8 makes the officer available");
        }
    }
    // The limit is 63 seconds, leaving some room beyond the minute named in the message.
    if (!run_until(
            sim, [&] { return monitor.last_drawn.offer_drawn; }, 63000)) {
        return fail("an offer comes within a minute");
    }
    sim.hold_key(vk_space, 200);
    if (!run_until(
            sim,
            [&] {
                // Waits for a living driver as well as a running callout, because the next step
                // ends the callout by killing that driver.
                return monitor.state.callout_running &&
                       live_entity(sim.world(), monitor.made.current_driver);
            },
            5000)) {
        return fail("accept starts the callout with its driver");
    }
    kill_entity(sim.world(), monitor.made.current_driver);
    if (!run_until(
            sim, [&] { return !monitor.state.callout_running; }, 3000)) {
        return fail("the callout ends when its driver dies");
    }
    // A few more frames let the monitor, which reads the log at the end of each frame, pick up the
    // last texts.
    sim.run_ms(100);
    for (LogText text : {LogText::generating, LogText::yes, LogText::c1_0010, LogText::c1_0020,
                         LogText::c1_0030}) {
        if (!logged(text)) {
            return fail("the callout writes its log lines");
        }
    }
    // A fresh count is needed: the reset that opened the probe has already raised the old one.
    const std::uint64_t resets_on_duty = monitor.state.resets_completed;
    kill_player(sim.world());
    sim.run_ms(1000);
    revive_player(sim.world());
    if (!run_until(
            sim, [&] { return monitor.state.resets_completed > resets_on_duty; }, 10000)) {
        return fail("a death ends the shift");
    }
    sim.run_ms(100);
    if (monitor.last_drawn.banner) {
        return fail("the status lines stop after the death");
    }
    return true;
}

} // namespace

SessionReport run_chaos_session(const SessionOptions& options) {
    const auto wall_start = std::chrono::steady_clock::now();
    SessionReport report;
    report.seed = options.seed;
    // The setup draws have a generator of their own, apart from the driver's, which is seeded with
    // the plain seed. The order of the draws matters: adding or moving one changes what an
    // existing seed plays.
    ChaosRandom setup(options.seed ^ 0x5EED5EED5EED5EEDull);

    SimOptions sim_options;
    sim_options.plugin_path = options.plugin_path;
    sim_options.work_dir = options.work_dir;
    sim_options.keep_full_trace = false;
    sim_options.trace_ring = 256;
    sim_options.script_stack_size = 128 * 1024;
    // Often just before the clock's 32-bit wrap, which every deadline must survive.
    const bool near_wrap = setup.chance(0.4);
    // Subtracting from 0 places the start that many milliseconds before the wrap: a draw of 1000
    // gives 0xFFFFFC18, and the clock passes 0 one second into the session.
    sim_options.start_tick =
        near_wrap ? 0u - setup.log_between(1000, 600000) : setup.between(100000, 0x7FFFFFFF);
    report.start_tick = sim_options.start_tick;
    {
        Sim sim(sim_options);
        sim.world().screen.keep_frames = 2;
        sim.set_watchdog_calls(watchdog_limit);
        Monitor monitor(sim);
        Faults faults(sim, monitor);
        // The start tick is chosen before Faults exists, so this fault is counted by hand to
        // appear in the summary.
        if (near_wrap) {
            ++faults.counts[static_cast<std::size_t>(Fault::clock_near_wrap)];
        }
        if (!sim.ok()) {
            violate(monitor.violations, "host failure", sim.failure());
        } else {
            ChaosDriver driver(faults, options.seed);
            Session run{sim, monitor, faults};
            sim.set_frame_hooks(run.hooks());
            // Now and then the log can't be written from the very first text.
            if (setup.chance(0.15)) {
                faults.block_log(setup.log_between(10, 5000));
            }
            const auto total_ms = static_cast<std::uint64_t>(options.hours * 3600000.0);
            std::uint64_t elapsed_ms = 0;
            while (elapsed_ms < total_ms) {
                // An empty stop_requested means nobody can stop the session, so it is tested
                // before being called.
                if (options.stop_requested && options.stop_requested()) {
                    report.interrupted = true;
                    break;
                }
                driver.before_frame();
                const std::uint32_t before = sim.now();
                if (!sim.step()) {
                    break;
                }
                // Time is added up in 64 bits from 32-bit differences, so the clock's wrap neither
                // ends the session early nor prolongs it.
                elapsed_ms += static_cast<std::uint32_t>(sim.now() - before);
            }
            report.hours = static_cast<double>(elapsed_ms) / 3600000.0;
            // The order of the tests keeps the probe from running on a failed or interrupted
            // session. With end_probe off, a session that ran through counts as passed.
            report.probe_passed =
                sim.ok() && !report.interrupted && (!options.end_probe || drain_and_probe(run));
            report.frames = run.frames;
            // Removes the hooks before run and driver go out of scope, as the hooks point into
            // run.
            sim.set_frame_hooks({});
        }
        // Must come before the copies below: it sorts what was left over into the tally and may
        // add violations.
        monitor.finish();
        report.faults = faults.counts;
        report.tally = monitor.made.tally;
        report.violations = monitor.violations.kept;
        report.violation_count = monitor.violations.count;
        report.violations_by_rule = monitor.violations.by_rule;
        report.log_counts = monitor.log.counts;
        report.shifts = monitor.state.shifts;
        report.offers = monitor.drawing.offers;
        report.callouts = static_cast<std::uint64_t>(monitor.state.callouts);
        report.death_resets = monitor.state.resets_completed;
        report.native_calls = sim.trace().total;
        report.most_calls_between_waits = sim.counters().most_calls_between_waits;
        report.digest = monitor.digest;
    }
    // Taken after the block has closed, so the time includes tearing down the simulation.
    report.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    return report;
}
