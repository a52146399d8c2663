// The live session's inner record, shared by its parts: taking the page's
// inputs, publishing what the page shows, and running frames in real time.
#pragma once

#include "live/break_points.h"
#include "live/live_trace.h"
#include "live/plugin_watch.h"
#include "live/recording.h"
#include "live/session.h"
#include "live/travel.h"
#include "scenario/run_watch.h"
#include "sim.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

using LiveClock = std::chrono::steady_clock;

// The runner's timeline, kept for the page.
class TextSink : public std::streambuf {
  public:
    std::string text;

  protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            text += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }
};

// travel: a fresh game of the same build replays the branch to a frame.
enum class End { none, quit, reload, restart, clock_wrap, travel };

// What the page has been given of one run: the publisher's own marks.
struct Publication {
    std::size_t timeline_at = 0;
    std::size_t log_at = 0;
    std::size_t recording_lines = static_cast<std::size_t>(-1);
    nlohmann::json models = nlohmann::json::array(); // the game's, once per run
    // The fade the plugin asked for last, and the tick it began (the overlay).
    int last_fade = 0;
    std::uint32_t fade_tick = 0;
    LiveClock::time_point last{};
    bool due = true; // something changed since the last publication
};

// What one run of the game owns, made fresh for each run (the first, a
// rebuild, a restart) and dropped with it, so nothing of a run carries over.
struct RunPart {
    TextSink timeline; // the runner's
    Publication published;
    End end = End::none;
    std::string failure;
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
    std::vector<Cut> cuts;
    LiveTrace trace;

    LiveRun(const LiveOptions& opts, LiveShared& sh);

    LiveClock::duration frame_period() const;
    bool command_of(const std::string& line, Command& command);
    std::string event_refused(const LiveInput& input, const RunWatch& watch);
    void note_speed();
    // Saves the recording as a new file in --out; false when that failed
    // (the terminal and the page are told why).
    bool save();
    void take_input(const LiveInput& input, RunWatch& watch);
    static int key_code_of(const std::string& name);
    void publish(Sim& sim, RunWatch& watch);
    static std::string natives_text(Sim& sim);
    // The runner asks for the next command: a key or event the page sent, or
    // the next frame once its time has come.
    bool next(Sim& sim, RunWatch& watch, Command& out);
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
    bool replay_next(Sim& sim, Command& out);
    void after_frame(Sim& sim);
};
