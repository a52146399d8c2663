#include "scenario/runner.h"

#include "driving.h"
#include "game/plugin_facts.h"
#include "game/world.h"
#include "platform/fault_report.h"
#include "platform/files.h"
#include "platform/write_signals.h"
#include "scenario/conditions.h"
#include "scenario/key_names.h"
#include "scenario/pictures.h"
#include "scenario/run_output.h"
#include "scenario/run_watch.h"
#include "scenario/words.h"
#include "sim.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Stops the run: a scenario step that cannot go on, the game-time cap, or
// a signal to stop.
struct Stop {
    std::string message;
    RunEnd end = RunEnd::completed;
};

struct Run {
    const Scenario& scenario;
    const RunOptions& options;
    Sim& sim;
    RunWatch& watch;
    RunResult& result;
    fs::path out_dir; // empty: no files are kept
    std::size_t command = 0;

    std::uint32_t elapsed() const { return sim.now() - scenario.start_tick; }

    void say(const std::string& text) { note(watch, sim.now(), text); }

    void fail(const Command& line, const std::string& message) {
        const std::string text = scenario.path + ":" + std::to_string(line.line) + ": " +
                                 line.source + "\n    " + message;
        result.failures.push_back(text);
        *watch.timeline << "  " << format_game_time(elapsed()) << "  FAILED " << text << '\n';
    }

    void check_signal() const {
        if (const char* signal = options.stop_requested ? options.stop_requested() : nullptr) {
            throw Stop{std::string("stopped by ") + signal, RunEnd::interrupted};
        }
    }

    // Around every frame, however it is run (a hold, a wait, a wait until):
    // a signal or the cap stops the run before it, a failed game after it;
    // then the frame is watched.
    void before_frame() {
        check_signal();
        if (elapsed() >= options.max_game_ms) {
            throw Stop{"the run reached its cap of " + format_duration(options.max_game_ms) +
                           " of game time; --max-game-time raises it",
                       RunEnd::cap_reached};
        }
    }

    void after_frame() {
        if (!sim.ok()) {
            throw Stop{"the game stopped: " + sim.failure()};
        }
        watch_frame(watch, sim.world().screen.current);
        if (options.progress) {
            options.progress(RunProgress{&scenario, command, elapsed(), sim.frame()});
        }
        if (options.after_frame) {
            options.after_frame(sim, watch);
        }
    }

    void key_note(int key, bool down) { say("key " + key_name(key) + (down ? " down" : " up")); }

    void set_key(int key, bool down) {
        sim.set_key(key, down);
        key_note(key, down);
    }

    int entity(const EntityRef& ref) {
        switch (ref.kind) {
        case EntityRef::Kind::player:
            return sim.world().player.ped;
        case EntityRef::Kind::subject:
            if (watch.subject == 0) {
                throw Stop{"no callout subject has been created yet"};
            }
            return watch.subject;
        case EntityRef::Kind::subject_vehicle:
            if (watch.subject_vehicle == 0) {
                throw Stop{"no callout vehicle has been created yet"};
            }
            return watch.subject_vehicle;
        case EntityRef::Kind::partner:
            if (ref.number > static_cast<int>(watch.partners.size())) {
                throw Stop{"partner " + std::to_string(ref.number) + " has not been created"};
            }
            return watch.partners[static_cast<std::size_t>(ref.number - 1)];
        case EntityRef::Kind::none:
            break;
        }
        return 0;
    }

    std::string entity_words(const EntityRef& ref) {
        switch (ref.kind) {
        case EntityRef::Kind::player:
            return "the player";
        case EntityRef::Kind::subject:
            return "the subject";
        case EntityRef::Kind::subject_vehicle:
            return "the subject's vehicle";
        case EntityRef::Kind::partner:
            return "partner " + std::to_string(ref.number);
        case EntityRef::Kind::none:
            break;
        }
        return "nothing";
    }

    void wait_until(const Command& line) {
        const std::uint32_t start = sim.now();
        const auto holds = [&] {
            return condition_holds(line.condition, watch, sim.world().screen.current);
        };
        if (!run_until(sim, holds, line.ms)) {
            throw Stop{"not seen within " + format_duration(line.ms) + " (waited from " +
                       format_game_time(start - scenario.start_tick) + " to " +
                       format_game_time(elapsed()) + "); the game shows " +
                       condition_found(line.condition, watch, sim.world().screen.current)};
        }
    }

    void expect(const Command& line) {
        const FrameDrawing& frame = sim.world().screen.current;
        if (condition_holds(line.condition, watch, frame)) {
            ++result.expectations_held;
        } else {
            fail(line, "the game shows " + condition_found(line.condition, watch, frame));
        }
    }

    // The timeline names the picture only: which files could be made (a PNG
    // needs a converter) is no part of what happened in the game.
    void picture(const Command& line) {
        const std::string& name = line.names.front();
        if (out_dir.empty()) {
            say("picture " + name + " (not kept: no --out folder)");
            return;
        }
        std::string error;
        if (!save_picture(sim.world().screen, out_dir.string(), name, error)) {
            result.unwritten = error;
            throw Stop{"picture " + name + ": cannot write " + error};
        }
        say("picture " + name);
    }

    void execute(const Command& line) {
        World& world = sim.world();
        using Op = Command::Op;
        switch (line.op) {
        case Op::hold:
            key_note(line.key, true);
            sim.hold_key(line.key, line.ms);
            key_note(line.key, false);
            break;
        case Op::key_down:
            set_key(line.key, true);
            break;
        case Op::key_up:
            set_key(line.key, false);
            break;
        case Op::wait:
            sim.run_ms(line.ms);
            break;
        case Op::wait_until:
            wait_until(line);
            break;
        case Op::expect:
            expect(line);
            break;
        case Op::kill:
            if (line.entity.kind == EntityRef::Kind::player) {
                kill_player(world);
            } else {
                kill_entity(world, entity(line.entity));
            }
            say(entity_words(line.entity) + " dies");
            break;
        case Op::revive:
            revive_player(world);
            say("the player comes back to life");
            break;
        case Op::remove:
            delete_entity(world, entity(line.entity));
            say(entity_words(line.entity) + " leaves the world");
            break;
        case Op::models:
            for (const std::string& name : line.names) {
                ModelInfo* model = find_model(world, name);
                model->in_cdimage = line.available;
                model->valid = line.available;
                say("model " + name + (line.available ? " available" : " unavailable"));
            }
            break;
        case Op::target:
            world.player.locked_on_target = 0;
            world.player.free_aim_target = 0;
            if (line.entity.kind == EntityRef::Kind::none) {
                say("the player targets nothing");
            } else {
                const int handle = entity(line.entity);
                (line.free_aim ? world.player.free_aim_target : world.player.locked_on_target) =
                    handle;
                say(std::string("the player ") + (line.free_aim ? "aims at " : "locks on to ") +
                    entity_words(line.entity));
            }
            break;
        case Op::screen_size:
            world.screen.width = line.width;
            world.screen.height = line.height;
            say("screen " + std::to_string(line.width) + "x" + std::to_string(line.height));
            break;
        case Op::canvas_size:
            world.screen.canvas_width = line.width;
            world.screen.canvas_height = line.height;
            say("canvas " + std::to_string(line.width) + "x" + std::to_string(line.height));
            break;
        case Op::give_wanted:
            world.player.wanted_level = line.number;
            say("the player gets wanted level " + std::to_string(line.number));
            break;
        case Op::picture:
            picture(line);
            break;
        }
    }

    // False when the line stopped the run.
    bool run_line(const Command& line) {
        try {
            check_signal();
            execute(line);
        } catch (const Stop& stop) {
            fail(line, stop.message);
            *watch.timeline << "  the run stops here\n";
            result.ended = stop.end;
            result.stopped_at = scenario.path + ":" + std::to_string(line.line);
            return false;
        }
        return true;
    }

    void run_all() {
        for (command = 0; command < scenario.commands.size(); ++command) {
            if (!run_line(scenario.commands[command])) {
                return;
            }
        }
        Command line;
        while (options.next_command && options.next_command(sim, watch, line)) {
            if (!run_line(line)) {
                return;
            }
        }
    }
};

} // namespace

RunResult run_scenario(const Scenario& scenario, const RunOptions& options,
                       std::ostream& caller_timeline) {
    RunResult result;
    file_size_limit_reached(); // a note from before this run is no part of it
    std::ofstream timeline_file;
    if (!options.out_dir.empty()) {
        std::error_code ec;
        fs::create_directories(options.out_dir, ec);
        timeline_file.open(fs::path(options.out_dir) / "timeline.txt", std::ios::binary);
    }
    TeeBuffer tee(caller_timeline.rdbuf(),
                  timeline_file.is_open() ? timeline_file.rdbuf() : nullptr);
    std::ostream timeline(&tee);
    timeline << "== " << scenario.path << "  (start tick " << scenario.start_tick << ", screen "
             << scenario.screen_w << "x" << scenario.screen_h;
    if (scenario.canvas_w != game_canvas_width || scenario.canvas_h != game_canvas_height) {
        timeline << ", canvas " << scenario.canvas_w << "x" << scenario.canvas_h;
    }
    timeline << ")\n";

    std::error_code ec;
    fs::path work_dir;
    fs::path out_dir;
    const bool keep_files = !options.out_dir.empty();
    if (keep_files) {
        out_dir = fs::absolute(options.out_dir, ec);
        fs::create_directories(out_dir, ec);
        work_dir = out_dir;
    } else {
        work_dir = options.scratch_dir.empty() ? make_temp_dir("varnel-sim") : options.scratch_dir;
    }
    if (work_dir.empty() || !fs::is_directory(work_dir, ec)) {
        result.failures.push_back(scenario.path + ": cannot make the folder " +
                                  (keep_files ? shown_path(out_dir.string()) : "for the run"));
        timeline << "  FAILED " << result.failures.back() << '\n';
        return result;
    }

    TraceFile trace_file;
    if (keep_files) {
        trace_file.open(out_dir / "trace.txt", options.trace_limit_bytes);
    }

    {
        SimOptions sim_options;
        sim_options.plugin_path = options.plugin_path;
        sim_options.work_dir = work_dir.string();
        sim_options.start_tick = scenario.start_tick;
        sim_options.screen_w = scenario.screen_w;
        sim_options.screen_h = scenario.screen_h;
        sim_options.canvas_w = scenario.canvas_w;
        sim_options.canvas_h = scenario.canvas_h;
        // Long runs: the trace streams to its file instead of piling up.
        sim_options.keep_full_trace = false;
        Sim sim(sim_options);
        if (!sim.ok()) {
            // The failure names the plugin's path, which is outside input.
            result.failures.push_back(scenario.path + ": the game did not start: " +
                                      printable(sim.failure(), std::string::npos));
            timeline << "  FAILED " << result.failures.back() << '\n';
        } else {
            sim.world().screen.keep_frames = 2;
            RunWatch watch;
            watch.timeline = &timeline;
            watch.start_tick = scenario.start_tick;
            watch.world = &sim.world();
            watch.log_path = (work_dir / log_file_name).string();
            const TraceObservation observation =
                sim.observe_trace([&](const Trace& trace, const TraceEntry& entry) {
                    watch_native(watch, trace, entry);
                    if (trace_file.file.is_open() && !trace_file.cut) {
                        trace_file.write(format_trace_entry(trace, entry));
                    }
                    if (options.on_native) {
                        options.on_native(trace, entry);
                    }
                });
            Run run{scenario, options, sim, watch, result, keep_files ? out_dir : fs::path{}};
            sim.set_frame_hooks({[&] { run.before_frame(); }, [&] { run.after_frame(); }});
            // A game process that faults flushes what the run has written so far.
            fault_set_flush([&] {
                timeline.flush();
                trace_file.file.flush();
            });
            run.run_all();
            fault_set_flush({});
            sim.set_frame_hooks({});
            result.frames = sim.frame();
            result.game_ms = run.elapsed();
        }
    }
    if (trace_file.cut) {
        timeline << "  trace.txt was cut at its limit of " << (options.trace_limit_bytes >> 20)
                 << " MiB\n";
    }
    if (keep_files && result.unwritten.empty()) {
        result.unwritten = unwritten_file(out_dir, trace_file, tee);
    }
    if (!result.unwritten.empty()) {
        result.failures.push_back(scenario.path + ": the run's files are not complete: " +
                                  "cannot write " + result.unwritten);
        timeline << "  FAILED " << result.failures.back() << '\n';
    }

    result.passed = result.failures.empty();
    timeline << "== " << scenario.path << ": " << (result.passed ? "passed" : "FAILED") << ", "
             << result.expectations_held << " expectations held, " << result.failures.size()
             << " failed, " << format_game_time(result.game_ms) << " of game time in "
             << result.frames << " frames\n";
    timeline.flush();
    if (timeline_file.is_open()) {
        errno = 0;
        timeline_file.close();
        if (timeline_file.fail() && result.unwritten.empty()) {
            result.unwritten = shown_path((out_dir / "timeline.txt").string()) + ": " +
                               write_error_text(errno != 0 ? errno : EIO);
        }
    }
    if (!keep_files && options.scratch_dir.empty()) {
        remove_dir_tree(work_dir.string());
    }
    return result;
}
