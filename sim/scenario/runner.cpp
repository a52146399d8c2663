/*
 * Plays a scenario's commands against a simulated game and turns what happened into a RunResult.
 * Construction opens the files and starts the game, play or play_file feeds it commands, and
 * finish stops it and writes the summary. State::run is set just while a game is up, which is what
 * going() tests, so a failed start still passes through the same finish and gets its summary. The
 * observers and hooks set in start point into State and are taken down before what they use.
 */
#include "scenario/runner.h"

#include "game/plugin_facts.h"
#include "game/world.h"
#include "platform/fault_report.h"
#include "platform/files.h"
#include "platform/write_signals.h"
#include "scenario/run_output.h"
#include "scenario/run_watch.h"
#include "scenario/runner_steps.h"
#include "scenario/words.h"
#include "sim.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Each piece is a full copy of the hold with just its op changed, so key, duration and whatever
// else the command carries are the same in all three. They are to be run in array order.
std::array<Command, 3> hold_pieces(const Command& hold) {
    std::array<Command, 3> pieces{hold, hold, hold};
    pieces[0].op = Command::Op::key_down;
    pieces[1].op = Command::Op::wait;
    pieces[2].op = Command::Op::key_up;
    return pieces;
}

// Member order matters: timeline_file must exist before open_timeline fills it, tee takes the
// buffer that call made, and timeline writes through tee. The scenario and options are held by
// reference, so the caller must keep both alive as long as the run.
struct ScenarioRun::State {
    const Scenario& scenario;
    const RunOptions& options;
    RunResult result;
    StreamedFile timeline_file;
    int timeline_error = 0; // of opening timeline.txt
    TeeBuffer tee;
    std::ostream timeline;
    fs::path work_dir;
    fs::path out_dir;
    bool keep_files = false;
    TraceFile trace_file;
    std::unique_ptr<Sim> sim;
    RunWatch watch;
    TraceObservation observation;
    std::unique_ptr<RunSteps> run;
    bool finished = false;

    State(const Scenario& s, const RunOptions& o, std::ostream& caller_timeline)
        : scenario(s), options(o), timeline_error(open_timeline(o, timeline_file)),
          tee(caller_timeline.rdbuf(), timeline_file.buffer.get()), timeline(&tee) {}

    // A failure to create the folder is not looked at here, because opening the file in it then
    // fails and gives the error number to report.
    static int open_timeline(const RunOptions& options, StreamedFile& file) {
        file_size_limit_reached(); // a note from before this run is no part of it
        if (options.out_dir.empty()) {
            return 0;
        }
        std::error_code ec;
        fs::create_directories(options.out_dir, ec);
        return file.open(fs::path(options.out_dir) / "timeline.txt");
    }

    void start();
    void stop_game();
    void summarize();
};

// On failure it records the reason and returns with run still null; play then refuses commands and
// finish reports the failure.
void ScenarioRun::State::start() {
    timeline << "== " << scenario.path << "  (start tick " << scenario.start_tick << ", screen "
             << scenario.screen_w << "x" << scenario.screen_h;
    if (scenario.canvas_w != game_canvas_width || scenario.canvas_h != game_canvas_height) {
        timeline << ", canvas " << scenario.canvas_w << "x" << scenario.canvas_h;
    }
    timeline << ")\n";

    std::error_code ec;
    keep_files = !options.out_dir.empty();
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
        timeline_error = 0; // told as the folder's
        return;
    }
    if (keep_files) {
        trace_file.open(out_dir / "trace.txt", options.trace_limit_bytes);
    }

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
    sim = std::make_unique<Sim>(sim_options);
    if (!sim->ok()) {
        // The failure names the plugin's path, which is outside input.
        result.failures.push_back(scenario.path + ": the game did not start: " +
                                  printable(sim->failure(), std::string::npos));
        timeline << "  FAILED " << result.failures.back() << '\n';
        sim.reset();
        return;
    }
    sim->world().screen.keep_frames = 2;
    watch.timeline = &timeline;
    watch.start_tick = scenario.start_tick;
    watch.world = &sim->world();
    watch.log_path = (work_dir / log_file_name).string();
    // The watch goes first, so options.on_native finds the subject and partners already updated by
    // this call. Once the trace is cut, entries are no longer formatted at all.
    observation = sim->observe_trace([this](const Trace& trace, const TraceEntry& entry) {
        watch_native(watch, trace, entry);
        if (trace_file.file.is_open() && !trace_file.cut) {
            trace_file.write(format_trace_entry(trace, entry));
        }
        if (options.on_native) {
            options.on_native(trace, entry);
        }
    });
    run.reset(
        new RunSteps{scenario, options, *sim, watch, result, keep_files ? out_dir : fs::path{}});
    // The hooks use run without a check, so they are set after it exists and removed in stop_game
    // before it goes.
    sim->set_frame_hooks({[this] { run->before_frame(); }, [this] { run->after_frame(); }});
    // A game process that faults flushes what the run has written so far.
    fault_set_flush([this] {
        timeline.flush();
        trace_file.file.flush();
    });
}

// Does nothing the second time, so a run stopped by play can still be finished. Flush and frame
// hooks go first since they reach into this State; frames and game time are read while sim and run
// still exist; the observation is released before the sim it watches.
void ScenarioRun::State::stop_game() {
    if (!sim) {
        return;
    }
    fault_set_flush({});
    sim->set_frame_hooks({});
    result.frames = sim->frame();
    result.game_ms = run->elapsed();
    run.reset();
    observation.reset();
    sim.reset();
}

// Keeps one reason for incomplete files, the first found: one already in the result, then
// timeline.txt not opening, then what unwritten_file finds. That check comes before passed is
// worked out, so a run whose expectations all held still fails when its files are cut short.
void ScenarioRun::State::summarize() {
    if (trace_file.cut) {
        timeline << "  trace.txt was cut at its limit of " << (options.trace_limit_bytes >> 20)
                 << " MiB\n";
    }
    if (keep_files && result.unwritten.empty() && timeline_error != 0) {
        result.unwritten = shown_path((out_dir / "timeline.txt").string()) + ": " +
                           write_error_text(timeline_error);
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
    const int closing = timeline_file.close();
    if (closing != 0 && result.unwritten.empty()) {
        result.unwritten =
            shown_path((out_dir / "timeline.txt").string()) + ": " + write_error_text(closing);
    }
    // A scratch folder given by the caller stays. One made by start is removed here, after
    // stop_game has ended the game that worked in it.
    if (!keep_files && options.scratch_dir.empty() && !work_dir.empty()) {
        remove_dir_tree(work_dir.string());
    }
}

ScenarioRun::ScenarioRun(const Scenario& scenario, const RunOptions& options,
                         std::ostream& timeline)
    : state_(std::make_unique<State>(scenario, options, timeline)) {
    state_->start();
}

// A run dropped without finish still stops its game, closes its files and removes its own scratch
// folder; its result is lost.
ScenarioRun::~ScenarioRun() {
    if (!state_->finished) {
        finish();
    }
}

bool ScenarioRun::going() const { return state_->run != nullptr; }

// False means the game is not up or this command ended it. The game is stopped at once, but the
// summary waits for finish.
bool ScenarioRun::play(const Command& command) {
    if (!going()) {
        return false;
    }
    if (!state_->run->run_line(command)) {
        state_->stop_game();
        return false;
    }
    return true;
}

bool ScenarioRun::play_file() {
    const std::vector<Command>& commands = state_->scenario.commands;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (going()) {
            // The step runner is told the command's index before the command runs. After a failed
            // start there is no run to tell, and play returns false.
            state_->run->command = i;
        }
        if (!play(commands[i])) {
            return false;
        }
    }
    return going();
}

// Valid while going() is true: the sim is gone after a failed start or stop_game.
Sim& ScenarioRun::sim() { return *state_->sim; }
RunWatch& ScenarioRun::watch() { return state_->watch; }

void ScenarioRun::flush_files() {
    state_->timeline.flush();
    state_->trace_file.file.flush();
}

// Leaves the run's files as they are and carries on in another folder, with the timeline going to
// the caller alone. The tee drops the file before it is closed, as closing destroys the buffer it
// points to. The current directory is changed for the whole process. On false the files are
// already closed, but the game's paths are unchanged.
bool ScenarioRun::work_in(const std::string& folder) {
    State& state = *state_;
    state.timeline.flush();
    state.tee.drop_file();
    state.timeline_file.close();
    state.trace_file.file.close();
    if (!going()) {
        return true;
    }
    std::error_code ec;
    fs::current_path(folder, ec);
    if (ec) {
        return false;
    }
    state.sim->options.work_dir = folder;
    state.watch.log_path = (fs::path(folder) / log_file_name).string();
    if (!state.run->out_dir.empty()) {
        state.run->out_dir = folder;
    }
    return true;
}

// For one call: the result is moved out. The flag is set first so that the destructor does not
// finish again.
RunResult ScenarioRun::finish() {
    state_->finished = true;
    state_->stop_game();
    state_->summarize();
    return std::move(state_->result);
}

RunResult run_scenario(const Scenario& scenario, const RunOptions& options,
                       std::ostream& timeline) {
    ScenarioRun run(scenario, options, timeline);
    run.play_file();
    return run.finish();
}
