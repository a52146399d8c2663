#include "live/session.h"

#include "game/plugin_facts.h"
#include "game/world_queries.h"
#include "live/live_run.h"
#include "platform/files.h"
#include "platform/stop_signals.h"
#include "scenario/exit_status.h"
#include "scenario/parser.h"
#include "scenario/runner.h"
#include "scenario/words.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Clock = LiveClock;
using namespace std::chrono_literals;

namespace {

// How often the page's view is refreshed while frames run (a little over 30
// times a second).
constexpr auto publish_every = 30ms;
// Real time falls behind (a slow frame, a machine busy building) by at most
// this much; beyond it the clock starts again from now instead of racing.
constexpr auto most_behind = 250ms;

} // namespace

void LiveRun::fresh_part() {
    part = std::make_unique<RunPart>();
    std::lock_guard lock(shared.mutex);
    ++shared.run;
    shared.state = nlohmann::json::object(); // until the new run's first frame
    shared.timeline.clear();
    shared.log.clear();
}

Clock::duration LiveRun::frame_period() const {
    return pace.speed == 0 ? Clock::duration::zero()
                           : std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::milliseconds(recording.frame_ms)) /
                                 pace.speed;
}

bool LiveRun::next(Command& out) {
    if (replay_next(out)) {
        return true;
    }
    if (part->frame_ran) {
        part->frame_ran = false;
        recording.frame();
        if (link.running &&
            part->game.frame >= checkpoint_wanted_at(checkpoints, part->game.frame)) {
            make_checkpoint();
        }
        // A break point fired in the frame just run: it stays on screen,
        // paused as Pause pauses.
        if (std::exchange(part->break_watch.fired, false)) {
            pace.steps = 0;
            if (!pace.paused) {
                pace.paused = true;
                note_speed();
            }
        }
        part->published.due = true;
        if (part->input_before_frame) {
            part->input_before_frame = false;
            publish();
        }
    }
    for (;;) {
        if (part->end == End::travel) {
            // A search back for a break point goes on to its next stretch, or
            // to the frame it found: the inputs waiting are taken there, and
            // the page is shown the frame it ends at, not one on the way.
            return false;
        }
        std::deque<LiveInput> inputs = take_inputs();
        bool natives_wanted = false;
        {
            std::lock_guard lock(shared.mutex);
            natives_wanted = shared.natives_wanted;
        }
        take_waiting(std::move(inputs));
        if (part->end == End::quit && travel.ahead()) {
            // The branch's files are whole when the session ends.
            travel.target = unknown_frames;
            travel.replaying = true;
        }
        if (replay_next(out)) {
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (part->end == End::none && plugin_rebuilt(plugin_watch, options.plugin_path, now)) {
            part->end = End::reload;
        }
        if (part->end != End::none) {
            if (part->end != End::travel) {
                publish(); // a travel shows the frame it ends at, not this one
            }
            return false;
        }
        if (!part->pending.empty()) {
            out = part->pending.front();
            part->pending.pop_front();
            part->input_before_frame = true;
            return true;
        }
        if (natives_wanted ||
            (part->published.due && now - part->published.last >= publish_every)) {
            publish();
        }
        if (pace.paused ? pace.steps > 0 : now >= pace.next_due) {
            if (pace.paused) {
                --pace.steps;
            } else {
                pace.next_due = now - pace.next_due > most_behind ? now + frame_period()
                                                                  : pace.next_due + frame_period();
            }
            part->frame_ran = true;
            out = frame_command;
            return true;
        }
        // Paused, nothing runs until an input: show what there is now.
        if (part->published.due && pace.paused) {
            publish();
        }
        std::unique_lock lock(shared.mutex);
        const auto until = pace.paused ? now + plugin_look_every
                                       : std::min(pace.next_due, now + plugin_look_every);
        shared.wake.wait_until(lock, until, [&] {
            return !shared.inputs.empty() || shared.quit || shared.natives_wanted;
        });
    }
}

int run_live_session(const LiveOptions& options, LiveShared& shared) {
    LiveRun run(options, shared);
    const fs::path run_dir =
        options.out_dir.empty() ? fs::path{} : fs::path(options.out_dir) / "live";
    // Each run loads a private copy of the library, never the watched file.
    const std::string copies = make_temp_dir("varnel-live");
    const struct RemoveCopies {
        const std::string& folder;
        ~RemoveCopies() {
            if (!folder.empty()) {
                remove_dir_tree(folder);
            }
        }
    } remove_copies{copies};
    PlayChange change = PlayChange::first; // what the run before leaves to compare with
    PluginBuild build;
    for (int build_number = 1;; ++build_number) {
        // A travel replays in the same build: the frames it skips are the same.
        const bool travelling = run.part->end == End::travel;
        if (!travelling) {
            std::error_code ec;
            fs::remove(build.copy, ec);
            run.plugin_watch.loaded = stamp_of(options.plugin_path);
            build = copies.empty() ? PluginBuild{{}, {}, "cannot make a temporary folder"}
                                   : take_plugin_build(options.plugin_path, copies, build_number);
            run.build = build.label;
            if (change == PlayChange::rebuilt || change == PlayChange::rebuilt_fresh) {
                std::printf("session reloads the rebuilt plugin: %s\n",
                            shown_path(run.build).c_str());
                std::fflush(stdout);
            }
        }
        // A travel back starts from the nearest checkpoint when one serves.
        const bool restored =
            travelling && run.restore_start(std::min(run.travel_from, run.travel_to));
        run.travel_from = unknown_frames;
        Scenario scenario;
        scenario.path = scenario.name = "live";
        scenario.start_tick = run.recording.start_tick;
        scenario.screen_w = run.recording.screen_w;
        scenario.screen_h = run.recording.screen_h;
        if (restored) {
            run.travel.target = run.travel_to;
            run.travel.replaying = true;
        } else {
            // Nothing of the run before carries over: its keys, inputs,
            // timeline, what the page was given of it, how it ended; but the
            // readable calls, which a travel's game numbers the same.
            std::vector<std::string> call_texts;
            if (travelling) {
                call_texts = std::move(run.part->call_texts);
            }
            run.fresh_part();
            run.part->call_texts = std::move(call_texts);
            std::vector<std::string> errors;
            run.recording.flush();
            if (run.recording.has_commands() &&
                !parse_scenario_text(run.recording.text(run.build), "live", scenario, errors)) {
                for (const std::string& error : errors) {
                    std::fprintf(stderr, "varnel-sim: %s\n", error.c_str());
                }
                return 1;
            }
            run.begin_run(scenario.commands,
                          run_dir.empty() ? std::string() : (run_dir / "trace.txt").string(),
                          travelling);
            // Each run's files start empty: the plugin appends to its log.
            std::error_code ec;
            if (!run_dir.empty()) {
                fs::remove(run_dir / log_file_name, ec);
            }
        }
        if (!travelling) {
            compare_run_begins(shared.compare, change, build.label, scenario.start_tick,
                               build.error);
        }
        run.pace.next_due = Clock::now();
        {
            std::lock_guard lock(shared.mutex);
            shared.stopped.clear();
        }
        RunResult result;
        if (build.error.empty()) {
            // The commands are fed one by one, so a replay stops at any frame.
            scenario.commands.clear();
            LiveGameSettings settings;
            settings.scenario = scenario;
            settings.plugin_path = build.copy;
            settings.out_dir = run_dir.string();
            settings.watchdog_ms = options.watchdog_ms;
            settings.breaks = run.breaks.list;
            run.game_settings = settings;
            if (restored || run.start_game(settings, result)) {
                for (Command command; run.next(command) && run.play(command);) {
                }
            }
            run.finish_game(result);
        } else {
            result.failures.push_back(build.error);
        }
        if (run.part->end == End::travel) {
            continue;
        }
        if (run.part->end != End::reload) {
            std::printf("session run ended: %s\n", shown_path(run.build).c_str());
            std::fflush(stdout);
        }

        if (run.part->end == End::none) {
            // The run stopped by itself: show why, and wait for a rebuild,
            // a restart or the end.
            run.search_run_ended();
            run.part->failure = result.failures.empty() ? "the run ended" : result.failures.back();
            // Named by the watched file, not by the private copy it loaded.
            for (std::size_t at; !build.copy.empty() &&
                                 (at = run.part->failure.find(build.copy)) != std::string::npos;) {
                run.part->failure.replace(at, build.copy.size(), options.plugin_path);
            }
            if (!run.part->fault.empty() && std::exchange(run.part->frame_ran, false)) {
                // The frame the plugin faulted in stays in the recording: a
                // replay of it, on this build or the next, plays into it.
                run.recording.frame();
            }
            run.publish();
            {
                std::lock_guard lock(shared.mutex);
                shared.stopped = run.part->failure.substr(0, run.part->failure.find('\n'));
            }
            run.wait_while_stopped();
        }
        switch (run.part->end) {
        case End::quit: {
            const int trace_error = live_trace_end(run.trace);
            std::lock_guard lock(shared.mutex);
            // A recording that could not be kept is a failed write.
            if (!options.out_dir.empty() && !run.save()) {
                return exit_unwritten;
            }
            if (trace_error != 0) {
                std::fprintf(stderr,
                             "varnel-sim: cannot write %s: %s; the session's trace is not "
                             "complete\n",
                             shown_path(run.trace.path).c_str(),
                             write_error_text(trace_error).c_str());
                return exit_unwritten;
            }
            // Ended by a signal: the status says which, as a batch run's does.
            return stop_signal_name() != nullptr ? stop_signal_exit_status() : exit_passed;
        }
        case End::reload:
            change = options.replay_on_reload ? PlayChange::rebuilt : PlayChange::rebuilt_fresh;
            if (!options.replay_on_reload) {
                run.recording.restart();
            }
            break;
        case End::restart:
            change = PlayChange::restarted;
            run.recording.restart();
            break;
        case End::clock_wrap: {
            // The same play again, started so that it ends a minute before
            // the clock's 32-bit wrap.
            // The branch's length, not the frame on screen: that may be a past one.
            run.recording.flush();
            const auto elapsed =
                static_cast<std::uint32_t>(run.branch_frames * run.recording.frame_ms);
            run.recording.start_tick = 0u - 60000u - elapsed;
            change = PlayChange::clock_moved;
            break;
        }
        case End::none:
        case End::travel:
            break;
        }
    }
}
