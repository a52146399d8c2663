// Checkpoints of the live session's game, as rr keeps them: forks of the game
// process made while it waits, paused, between two orders
// (platform/game_fork.h), each with what the session mirrored of the game at
// its frame. A go-to restores the nearest at or before its frame and plays
// on from there. They are made every two seconds of game time and thinned
// as the session grows: dense near the present and near frame 0, sparser
// between, so that any frame lies within a small part of its own distance
// from the start; within a count and a memory cap (docs/performance.md).
//
// A checkpoint at frame F is the game after F frames, before any input that
// came right after frame F (a "key F8 down" line there is not played yet).
//
// For searching the past (back to the previous break point):
// LiveRun::travel_starts() lists the frames a run can start at (0 first),
// and LiveRun::restore_start(frame) puts the game at the nearest of them at
// or before frame, paused, ready to play on (End::travel with travel_from
// does it through a new run, a fresh game at 0 when none serves).
#pragma once

#include "game/screen.h"
#include "live/game_link.h"
#include "live/game_protocol.h"
#include "live/text_sink.h"
#include "live/travel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the session knows of the game its game process plays, from the
// reports: the newest frame, its drawing and the log, and what the last
// command left (the fade, who is about, the page's view).
struct GameMirror {
    bool started = false; // the game process said whether the game started
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    FrameDrawing drawing;
    FramedText log; // each line's frame is the frame it was written in
    DoneReport state;
    std::vector<std::string> models;
    std::uint64_t frame_before_fault = 0; // the last frame played whole
};

struct LiveCheckpoint {
    GameCheckpoint process;
    std::shared_ptr<ScratchFolder> scratch; // the folder its game works in, if a scratch one
    GameMirror game;                        // at its frame (game.frame), the log whole
    FramedText timeline;                    // the run's timeline up to then
    ProcessMemory memory;                   // as last measured
};

struct CheckpointPolicy {
    std::uint64_t every = 128; // frames between two, near the present and frame 0
    // Older ones are thinned while the gaps stay at most a 32nd of their
    // frame and a quarter of their age (never below every).
    std::uint64_t frame_share = 32;
    std::uint64_t age_share = 4;
    std::size_t most = 256;                                    // kept at once
    std::uint64_t memory_cap_bytes = std::uint64_t{256} << 20; // their PSS together
};

struct Checkpoints {
    CheckpointPolicy policy;
    std::vector<LiveCheckpoint> kept; // by frame
    std::uint64_t not_before = 0;     // after one could not be made: a spacing later
    std::uint64_t memory_bytes = 0;   // their PSS together, as last measured
    std::size_t measure_next = 0;     // the next to read again

    Checkpoints() = default;
    Checkpoints(const Checkpoints&) = delete;
    Checkpoints& operator=(const Checkpoints&) = delete;
    ~Checkpoints();
};

// The frame the next checkpoint is wanted at, on the way to present (the
// frame a replay goes to, or the one played live): none that thinning would
// take again by then. unknown_frames: none.
std::uint64_t checkpoint_wanted_at(const Checkpoints& checkpoints, std::uint64_t present);
// Keeps a new checkpoint (the newest), then thins the older ones.
void checkpoints_add(Checkpoints& checkpoints, LiveCheckpoint checkpoint);
// The one that may go first among frames (sorted; the first and the last
// always stay) at frame now: the one whose going leaves the smallest gap for
// where it stands; npos when none may, that is when each would leave a gap
// beyond its allowance and over (past a cap) is not set.
std::size_t checkpoint_to_thin(const std::vector<std::uint64_t>& frames, std::uint64_t now,
                               const CheckpointPolicy& policy, bool over);
// Drops (kills and reaps) those after frame; all, from 0 with every.
void checkpoints_drop_after(Checkpoints& checkpoints, std::uint64_t frame);
void checkpoints_drop_all(Checkpoints& checkpoints);
void checkpoint_drop(Checkpoints& checkpoints, const LiveCheckpoint& checkpoint);
// The newest at or before frame, or null.
LiveCheckpoint* checkpoint_at_or_before(Checkpoints& checkpoints, std::uint64_t frame);
const LiveCheckpoint* checkpoint_at_or_before(const Checkpoints& checkpoints, std::uint64_t frame);
