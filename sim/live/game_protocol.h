// What the live session's parent and its game process say to each other:
// one table of message kinds each way, and the records they carry, written
// and read back here alone. Framing is the game process's (kind, length,
// payload); the bytes are platform/wire.h's.
#pragma once

#include "game/screen.h"
#include "live/break_points.h"
#include "live/page_view.h"
#include "scenario/scenario.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct WireWriter;

// The parent's orders. The game process plays them one at a time, in order.
enum class GameOrder : std::uint8_t {
    play = 1,    // a command to play (PlayOrder); answered by frames, then done
    breaks = 2,  // the break points, all of them (std::vector<BreakPoint>)
    natives = 3, // the newest native calls, formatted; answered by natives
    finish = 4,  // end the run: its result, then the process ends
    // fork a checkpoint (platform/game_fork.h), handed to the parent; answered
    // by checkpoint
    checkpoint = 5,
    // from now on a scan of its own, its files in the folder named (the
    // payload), and only the frames in which a break point held reported:
    // for a copy of a checkpoint, or a fresh game, scanning a stretch beside
    // others (break_scans.cpp); a game that cannot move there ends
    scan_apart = 6,
};

// The game process's reports.
enum class GameReport : std::uint8_t {
    started = 1, // the game started or could not (StartedReport); the first report
    call = 2,    // a native call (CallReport), before the end of its frame
    // drawing and log are written by compare/frame_changes.h.
    drawing = 3,     // the frame's drawing, when it differs from the one before
    log = 4,         // KORVAN.log from an offset on: what it grew by (LogReport)
    timeline = 5,    // the run's timeline's new whole lines (FramedLine each)
    frame = 6,       // a frame has been played (FrameReport)
    done = 7,        // the command has been played (DoneReport)
    natives = 8,     // the newest native calls, one a line (FramedLine each)
    result = 9,      // the run's result (scenario/game_run.h's bytes), after finish
    fault = 10,      // the plugin faulted: the report; the process ends
    checkpoint = 11, // "made", or empty when no checkpoint could be made
};

struct PlayOrder {
    Command command;
    // Its frames are played live (break points may stop them), not replayed.
    bool live = false;
    // Calls of frames up to this one are not wanted: the parent holds them
    // (0: every call is).
    std::uint64_t calls_after = 0;
    // Its frames, replayed, are scanned for break points that hold (each
    // frame's report names the one), without stopping: a search back for one.
    bool scan = false;
    // The trace holds the frames up to trace_after and takes trace_room more
    // bytes of lines: past them (a trace cut at its limit, or none kept) a
    // call's trace line is neither formatted nor sent.
    std::uint64_t trace_after = 0;
    std::uint64_t trace_room = 0;
};

struct StartedReport {
    bool going = false;              // false: the game did not start (the result says why)
    std::vector<std::string> models; // the game's, sorted
};

struct CallReport {
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    // As trace.txt has it after the frame and the tick; empty when the trace
    // takes no more (PlayOrder::trace_room).
    std::string call;
    // The call's number among the distinct calls of the run (CallNumbers),
    // and its readable text the first time the number is given.
    std::uint32_t number = 0;
    std::string readable;
};

// A line of text ('\n' and all) and the frame it was written in.
struct FramedLine {
    std::uint64_t frame = 0;
    std::string text;
};

struct LogReport {
    std::uint64_t from = 0; // a log that shrank is sent whole again
    std::string text;
};

struct FrameReport {
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    // A break point held in this frame (it stops the game when played live):
    // which, what happened and when, as BreakPoints::held says it.
    std::string break_held;
};

struct DoneReport {
    bool going = false; // false: the command stopped the run
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    int fade_level = 0;
    std::uint32_t fade_tick = 0; // when that fade began, for the overlay
    int subject = 0, subject_vehicle = 0;
    std::uint64_t partners = 0;
    std::vector<SoundPlayed> sounds; // the frame's, which its picture names
    PageView view;
};

std::string encode(const PlayOrder& order);
bool decode(std::string_view bytes, PlayOrder& order);
std::string encode(const std::vector<BreakPoint>& points);
bool decode(std::string_view bytes, std::vector<BreakPoint>& points);
std::string encode(const StartedReport& report);
bool decode(std::string_view bytes, StartedReport& report);
std::string encode(const CallReport& report);
// The same appended to `out`: a game process sends one for every call, into
// bytes it reuses.
void encode(const CallReport& report, WireWriter& out);
bool decode(std::string_view bytes, CallReport& report);
std::string encode(const std::vector<FramedLine>& lines);
bool decode(std::string_view bytes, std::vector<FramedLine>& lines);
bool decode(std::string_view bytes, LogReport& report);
std::string encode(const FrameReport& report);
bool decode(std::string_view bytes, FrameReport& report);
std::string encode(const DoneReport& report);
bool decode(std::string_view bytes, DoneReport& report);
