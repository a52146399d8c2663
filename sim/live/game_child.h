// The live session's game process: one thread that loads the plugin, plays
// the commands its parent orders, and reports what each frame did
// (game_protocol.h). The parent keeps all that must outlive it.
#pragma once

#include "live/break_points.h"
#include "scenario/scenario.h"

#include <cstdint>
#include <string>
#include <vector>

struct LiveGameSettings {
    Scenario scenario;       // the run's settings (start tick, screen); no commands
    std::string plugin_path; // the private copy of the build
    // The session's live/ folder (KORVAN.log, timeline.txt), or empty: the
    // game works in scratch_dir, which the parent made and removes.
    std::string out_dir;
    std::string scratch_dir;
    std::uint32_t watchdog_ms = 0; // for the hang report's words
    std::vector<BreakPoint> breaks;
};

// The game process's body: returns its exit status once the parent said
// finish or is gone. A fault of the plugin never returns: it is reported
// and ends the process.
int play_live_game(int to_parent, int from_parent, const LiveGameSettings& settings);
