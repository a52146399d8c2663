// The live session: the plugin played in real time, one game frame per 16 ms
// of wall time, from the inputs the page sends. Everything played is kept as
// a scenario, so the session can be saved, replayed in batch, and replayed in
// a new session when the plugin library is rebuilt.
#pragma once

#include "live/break_points.h"
#include "live/shared.h"
#include "scenario/game_run.h"
#include "scenario/scenario.h"

#include <string>

struct LiveOptions {
    std::string plugin_path; // the library, watched for rebuilds
    // Where the session's files (KORVAN.log, trace.txt, timeline.txt, under
    // live/) and saved recordings go; empty: a temporary folder, nothing kept.
    std::string out_dir;
    // Played to its end before the keyboard takes over; no commands: none.
    Scenario first;
    std::string first_text; // the file as written
    // After a rebuild, replay what was played so far in the new build.
    bool replay_on_reload = true;
    bool start_paused = false;
    BreakPoints breaks; // --break-on
    // A script turn that lasts longer ends the game (a hang report); 0: never.
    std::uint32_t watchdog_ms = default_watchdog_ms;
    // Frames between the game's checkpoints near the present (checkpoints.h);
    // 0: none, each go-to back replays from frame 0 in a fresh game.
    std::uint64_t checkpoint_every = 128;
    // A search back for a break point scans its stretches side by side in at
    // most this many game processes of their own (and the cores less one);
    // 0: one stretch after another in the session's own game.
    int search_processes = 4;
};

// Runs until shared.quit is set or Ctrl+C (SIGINT, SIGTERM) is caught;
// returns the exit status (128 + the signal's number after a signal). The
// game plays in a game process of its own, a new one for each run: a crash,
// a throw or a script that does not yield ends that run only, and the page
// shows its report.
int run_live_session(const LiveOptions& options, LiveShared& shared);
