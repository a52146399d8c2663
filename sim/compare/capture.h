// One scenario played on one build, kept frame by frame for comparing: each
// frame's drawing (texts and rectangles), the native calls it made and the
// log lines it wrote.
#pragma once

#include "game/screen.h"
#include "scenario/scenario.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CapturedFrame {
    std::uint32_t tick = 0;
    std::uint32_t drawing = 0; // index into CapturedRun::drawings
    std::size_t trace_end = 0; // the native calls up to this frame's end
    std::size_t log_end = 0;   // KORVAN.log's bytes at this frame's end
};

struct CapturedRun {
    std::string label; // which build
    std::uint32_t start_tick = 0;
    // Each drawing once while it stays the same from frame to frame.
    std::vector<FrameDrawing> drawings;
    std::vector<CapturedFrame> frames;
    std::vector<std::string> trace; // every native call, as trace.txt has it
    std::string log;
    std::vector<std::string> failures;
    bool started = false; // false: the build could not be loaded
    // When the plugin crashed, threw or stopped yielding: the fault report,
    // whose first line says what happened. What it did before is kept.
    std::string fault;
    bool stopped = false; // a stop signal ended it
};

// A text's style as compared: every field of it.
bool same_style(const TextStyle& a, const TextStyle& b);
// The drawing as compared: the screen size, the texts and the rectangles.
bool same_drawing(const FrameDrawing& a, const FrameDrawing& b);
// A copy of what same_drawing compares (and the frame and tick), without the
// rest of the frame (its lights and sounds).
FrameDrawing drawing_as_compared(const FrameDrawing& drawing);

CapturedRun capture_run(const Scenario& scenario, const std::string& plugin_path);
// The same for each build at once, each played in a game process of its own:
// a build that crashes, throws or spins (watchdog_ms of wall time in one
// script turn) gives what it did up to then and the fault's report, instead
// of ending the tool. Once stop_requested names a signal the children stop,
// or are killed, and the runs say they were stopped.
std::vector<CapturedRun> capture_runs_in_game_processes(
    const Scenario& scenario, const std::vector<std::string>& plugin_paths,
    std::uint32_t watchdog_ms, const std::function<const char*()>& stop_requested);
