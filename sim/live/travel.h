// Travelling in a live session's recording: the branch on screen replayed in
// a fresh game, fed to the runner a piece at a time so that it stops at
// exactly the frame asked for, even inside a wait, and can run on from there.
#pragma once

#include "scenario/scenario.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr std::uint64_t unknown_frames = ~std::uint64_t{0};

// One piece of the branch. A hold is three (its key down, its wait, its key
// up), so each piece either runs frames or runs none.
struct BranchStep {
    enum class Piece { whole, hold_down, hold_wait, hold_up };
    Command command;
    Piece piece = Piece::whole;
    std::uint32_t hold_ms = 0; // a hold's whole time
};

struct Travel {
    std::uint32_t frame_ms = default_frame_ms;
    std::vector<BranchStep> script; // the branch still to play, from the start of the run
    std::size_t next = 0;           // the step to play next
    std::uint64_t into = 0;         // frames of it already played
    std::uint64_t target = 0;       // the frame to stop at
    // A frame to pause at on the way, before the inputs that follow it (for
    // a checkpoint); unknown_frames: none.
    std::uint64_t pause_at = unknown_frames;
    // While the branch is replayed on the way to a frame: breaks and what only
    // frames played live need (the page, the trace already written) wait.
    bool replaying = false;
    // Frames each wait-until took, by its line, as the current build played it.
    std::map<int, std::uint64_t> until_frames;
    // The step fed last, and the frame it began at: what a wait-until took.
    std::size_t fed = 0;
    std::uint64_t fed_at = 0;
    bool fed_whole = false;

    // The frame the replay ends at: its target, or the branch's end; unknown_frames
    // while a wait-until on the way has not been played.
    std::uint64_t end() const;
    // Whether part of the branch lies beyond the frame on screen.
    bool ahead() const { return next < script.size(); }
    // Frames a step runs; unknown_frames for a wait-until not yet played.
    std::uint64_t frames_of(const BranchStep& step) const;
};

// The steps of a parsed recording.
std::vector<BranchStep> branch_steps(const std::vector<Command>& commands);

// Begins a replay of the branch up to frame target (unknown_frames: to its end).
void travel_start(Travel& travel, std::vector<BranchStep> script, std::uint64_t target);

// The same from a checkpoint at frame at (the game after at frames, before
// the inputs that follow it); false when the branch cannot tell where that is
// (a wait-until before it that the current build has not played) or is shorter.
bool travel_start_at(Travel& travel, std::vector<BranchStep> script, std::uint64_t at,
                     std::uint64_t target);

// The next command on the way to the target, frame being the game's frame
// now; false once there (zero-frame steps at the target are played first),
// or at pause_at (before them).
bool travel_feed(Travel& travel, std::uint64_t frame, Command& out);

// Where the branch stands now, as the recording's text would say it: the line
// of the step to play next (0 at the end), and the lines that stand for what
// of that line has been played (its key down, a wait of the frames played).
struct BranchPoint {
    int line = 0;
    std::vector<std::string> done;
};
BranchPoint travel_point(const Travel& travel);
