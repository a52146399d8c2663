// Runs one parsed scenario in a fresh simulated session and tells, line by
// line on a timeline, what happened.
#pragma once

#include "scenario/scenario.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct Sim;
struct RunWatch;
struct Command;
struct Trace;
struct TraceEntry;

struct RunProgress {
    const Scenario* scenario = nullptr;
    std::size_t command = 0; // index of the command being run
    std::uint32_t game_ms = 0;
    std::uint64_t frames = 0;
};

// Game time a scenario may take unless told otherwise: a long shift, with
// callouts and their ends, and room to spare.
constexpr std::uint32_t default_max_game_ms = 120 * 60000;
// trace.txt's size unless told otherwise; the demo's whole shift is far less.
constexpr std::uint64_t default_trace_limit_bytes = std::uint64_t{256} << 20;

struct RunOptions {
    // The plugin library; empty means the one this build made.
    std::string plugin_path;
    // Where KORVAN.log, trace.txt, timeline.txt and the pictures go. Empty:
    // the run happens in a temporary folder that is removed afterwards.
    std::string out_dir;
    // Without out_dir: the folder the game works in, made and removed by the
    // caller (a game process's parent, which outlives it); empty: the run
    // makes a temporary one and removes it.
    std::string scratch_dir;
    // The run stops, failed, once this much game time has passed.
    std::uint32_t max_game_ms = default_max_game_ms;
    // trace.txt is cut at this size; 0: no trace.txt.
    std::uint64_t trace_limit_bytes = default_trace_limit_bytes;
    // Called after every frame; may be empty.
    std::function<void(const RunProgress&)> progress;
    // Asked before every frame: the name of a signal that asks the run to
    // stop, or null. May be empty.
    std::function<const char*()> stop_requested;
    // Told of every native call once the game has answered it, as trace.txt
    // is; may be empty.
    std::function<void(const Trace&, const TraceEntry&)> on_native;
    // Called after every frame, once the run has read its log and screen;
    // may be empty.
    std::function<void(Sim&, const RunWatch&)> after_frame;
};

enum class RunEnd {
    completed,   // every command ran, or a failure stopped the run
    cap_reached, // the game-time cap stopped it
    interrupted, // a signal stopped it
    faulted,     // the plugin crashed, threw or did not yield
};

struct RunResult {
    bool passed = false;
    int expectations_held = 0;
    // One message per failed expectation, wait or run.
    std::vector<std::string> failures;
    std::uint64_t frames = 0;
    std::uint32_t game_ms = 0;
    RunEnd ended = RunEnd::completed;
    std::string stopped_at; // "FILE:LINE" of the command the run stopped in
    // A file of the run's that could not be written in full, and why
    // ("out/demo/trace.txt: No space left on device"); empty when all were.
    std::string unwritten;
    // When the plugin faulted: the report, one line each (what happened, the
    // frame and script, the native calls, the backtrace).
    std::string fault;
};

// A run its caller drives: made (the folder, the files, the game started),
// given one command at a time, each played exactly as a line of a file would
// be (so what is played live can be written down and replayed), then
// finished. The scenario, the options and the timeline must outlive it.
class ScenarioRun {
  public:
    ScenarioRun(const Scenario& scenario, const RunOptions& options, std::ostream& timeline);
    ~ScenarioRun();
    ScenarioRun(const ScenarioRun&) = delete;
    ScenarioRun& operator=(const ScenarioRun&) = delete;

    // Whether the game started and no command has stopped the run yet.
    bool going() const;
    // Plays one command; false when it stopped the run (or the run had stopped).
    bool play(const Command& command);
    // Plays the scenario's own commands in order, until one stops the run.
    bool play_file();
    // The game and what the run has seen of it; only while going().
    Sim& sim();
    RunWatch& watch();
    // Writes out what the run's files hold buffered (the timeline, the
    // trace), so that a fork of the game writes none of it twice.
    void flush_files();
    // From now on the game works in folder, a copy of a game (a fork) whose
    // files are its original's: the plugin writes its log there and the run
    // reads it there, pictures go there, and timeline.txt and trace.txt are
    // written no more (the caller's timeline goes on). What was written
    // before stays where it was. False when the folder cannot be entered:
    // then the plugin would write where it did, and the game must end.
    bool work_in(const std::string& folder);
    // Ends the run: the game is stopped, the files closed, the summary
    // written. Called once; nothing may be played after it.
    RunResult finish();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// The whole file played: a ScenarioRun made, its commands played, finished.
RunResult run_scenario(const Scenario& scenario, const RunOptions& options, std::ostream& timeline);

// The frames a wait of ms plays at frame_ms a frame: whole frames until ms of
// game time have passed.
constexpr std::uint64_t wait_frames(std::uint32_t ms, std::uint32_t frame_ms) {
    return (std::uint64_t{ms} + frame_ms - 1) / frame_ms;
}

// The commands a hold is played as: its key down, a wait of its time, its key up.
std::array<Command, 3> hold_pieces(const Command& hold);
