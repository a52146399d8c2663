// The live session's inner record, shared by its parts: taking the page's
// inputs, publishing what the page shows, and running frames in real time.
#pragma once

#include "live/break_points.h"
#include "live/break_search.h"
#include "live/checkpoints.h"
#include "live/game_link.h"
#include "live/live_trace.h"
#include "live/plugin_watch.h"
#include "live/recording.h"
#include "live/session.h"
#include "live/text_sink.h"
#include "live/travel.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using LiveClock = std::chrono::steady_clock;

// travel: the game goes to a frame behind it, from a checkpoint or in a
// fresh game of the same build.
enum class End { none, quit, reload, restart, clock_wrap, travel };

// What the page has been given of one run: the publisher's own marks.
struct Publication {
    std::size_t recording_lines = static_cast<std::size_t>(-1);
    nlohmann::json models = nlohmann::json::array(); // the game's, once per run
    LiveClock::time_point last{};
    bool due = true; // something changed since the last publication
};

// What one run of the game owns, made fresh for each run (the first, a
// rebuild, a restart) and dropped with it, so nothing of a run carries over.
struct RunPart {
    GameMirror game;
    FramedText timeline; // the run's, as the game process sends it
    Publication published;
    End end = End::none;
    std::string failure;
    std::string fault;                   // the plugin's fault report, when a fault ended the run
    std::string result_bytes;            // the run's result as the game process sent it
    std::vector<std::string> call_texts; // the readable calls by their numbers
    bool keys_down[256] = {};
    std::deque<Command> pending;
    bool frame_ran = false;
    // The frame after an input is shown at once, not at the next refresh.
    bool input_before_frame = false;
    BreakWatch break_watch;
};

// The real-time loop's pace, kept from run to run: paused or at a speed,
// frames asked for one at a time while paused, and when the next is due.
struct Pace {
    bool paused = false;
    int speed = 1; // 0: as fast as possible
    int steps = 0;
    LiveClock::time_point next_due{};
};

// A branch left by playing on from a past frame, kept until the session ends.
struct Cut {
    Recording branch;
    std::uint64_t frame = 0; // where the two branches part
};

struct LiveRun {
    const LiveOptions& options;
    LiveShared& shared;
    // What lasts the whole session: the recording, the build that runs, the
    // pace, the plugin watch, the last refusal, the break points.
    Recording recording;
    std::string build;
    Pace pace;
    PluginWatch plugin_watch;
    std::string notice;
    BreakPoints breaks = options.breaks;
    Command frame_command;
    std::unique_ptr<RunPart> part = std::make_unique<RunPart>(); // the run being played
    // Where the game is in the branch on screen, and the branch's length in
    // frames; the replay the next run makes (End::travel), and what was cut.
    // travel.replaying tells frames replayed from those played live.
    Travel travel;
    std::uint64_t frame = 0;
    std::uint64_t branch_frames = 0;
    std::uint64_t travel_to = 0;
    // Where End::travel restores the game: the nearest start at or before
    // this and travel_to (unknown_frames: travel_to alone).
    std::uint64_t travel_from = unknown_frames;
    std::vector<Cut> cuts;
    BreakSearch search;
    LiveTrace trace;
    Checkpoints checkpoints;        // of this build's game, on the branch on screen
    GameLink link;                  // the run's game process
    LiveGameSettings game_settings; // what it was started with

    LiveRun(const LiveOptions& opts, LiveShared& sh);

    LiveClock::duration frame_period() const;
    bool command_of(const LiveInput& input, Command& command);
    std::string event_refused(const LiveInput& input) const;
    void note_speed();
    // Saves the recording as a new file in --out; false when that failed
    // (the terminal and the page are told why).
    bool save();
    void take_input(const LiveInput& input);
    // Takes inputs that waited together, so that the game sees each key
    // among them, and leaves those after one that ends the run waiting.
    void take_waiting(std::deque<LiveInput> inputs);
    static int key_code_of(const std::string& name);
    void publish();
    // The newest native calls, as the game process formats them, each line
    // with its frame.
    FramedText natives_text();
    // The next command for the game: a key or event the page sent, or the
    // next frame once its time has come; false once the run is to end.
    bool next(Command& out);
    // The game process plays it (live_game.cpp); false when the run stopped,
    // the game process ended or the session is to end.
    bool play(const Command& command);
    // A report of the game process on the way.
    void take_report(GameReport kind, const std::string& payload);
    // Starts the run's game process and waits for its first report; false
    // when the game did not start.
    bool start_game(const LiveGameSettings& settings, RunResult& result);
    // Ends the run's game process: its result, or the fault that ended it.
    void finish_game(RunResult& result);
    // Takes the page's inputs waiting, answering each; those kept is what
    // the caller does with them.
    std::deque<LiveInput> take_inputs();
    // While the game is busy: a save is done at once, the other inputs wait
    // for it, first in line; false once the session is to end.
    bool inputs_while_busy();
    // After the run stopped by itself: waits for a rebuild, a restart, a
    // travel back, an undo or the end, saving when asked.
    void wait_while_stopped();

    // Time travel (live_travel.cpp). Goes to a frame of the branch, paused:
    // on from where the game is when it lies ahead, else a fresh game
    // replays the branch to it. Only from the session's thread; the page
    // asks with the control {"action":"go-to","number":FRAME}.
    void go_to(std::uint64_t target);
    // Controls that travel (go-to, back, a step or a speed while in the
    // past, undo); false when the input is not one of them.
    bool travel_control(const LiveInput& input);
    // Playing on from a past frame: the branch is cut there, what followed kept.
    void cut_branch();
    // Puts back the branch cut last (the one on screen is kept in its place),
    // replayed to its end.
    void undo();
    // A cut branch as the page downloads it: a scenario of its own.
    std::string cut_text(const Cut& cut) const;
    // A run begins: it replays the recording's commands to the end, or (a
    // travel) to travel_to in the same build, keeping the trace written.
    void begin_run(const std::vector<Command>& commands, const std::string& trace_path,
                   bool travelling);
    // The next piece of the replay, while there is one before its frame.
    bool replay_next(Command& out);
    void after_frame(std::uint64_t played);

    // Back to the last frame before the one on screen in which a break
    // point held, paused there, or told that none did (break_search.cpp);
    // the page asks with the control {"action":"back-to-break"}.
    void back_to_break();
    // The frames a run of this branch can start from, ascending: frame 0
    // first, then the checkpoints' (live_checkpoints.cpp).
    std::vector<std::uint64_t> travel_starts() const;
    // Replays the search's stretch, scanning it.
    void scan_stretch();
    // Scans the search's stretches side by side, each in a game process of
    // its own, and ends the search (break_scans.cpp); false when they could
    // not be scanned so (a game that did not start or ended on the way):
    // then nothing changed, and the search goes one stretch at a time.
    bool scan_side_by_side();
    // The stretch's replay has reached its end: on to the frame found, to
    // the stretch before, or back to where the search began.
    void search_arrived();
    // The run stopped by itself (a fault) in the middle of a search: it ends too.
    void search_run_ended();

    // A new part for a new run: the page is shown it from its start.
    void fresh_part();

    // Checkpoints (live_checkpoints.cpp, checkpoints.h). Makes one of the
    // game at the frame it stands at, paused between two orders.
    void make_checkpoint();
    // Puts the game at the nearest checkpoint at or before frame, in place
    // of the game running (if any), paused there before the inputs that
    // follow its frame: the page's mirror and the run's files (KORVAN.log,
    // timeline.txt) are as they were at that frame, travel stands there
    // (not replaying, its target that frame). False when no checkpoint
    // served: then nothing changed unless the game running was ended
    // (link.running false), and End::travel starts a fresh one.
    bool restore_start(std::uint64_t frame);
    // The branch on screen as a replay is fed it; false when the recording
    // does not read back.
    bool branch_now(std::vector<BranchStep>& steps);
};
