// One scenario played on both builds at once, each in a game process of its
// own, compared frame by frame as the frames arrive.
#pragma once

#include "compare/compare_runs.h"
#include "game/screen.h"
#include "scenario/scenario.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A text's style as compared: every field of it.
bool same_style(const TextStyle& a, const TextStyle& b);
// The drawing as compared: the screen size, the texts and the rectangles.
bool same_drawing(const FrameDrawing& a, const FrameDrawing& b);
// A copy of what same_drawing compares (and the frame and tick), without the
// rest of the frame (its lights and sounds).
FrameDrawing drawing_as_compared(const FrameDrawing& drawing);

struct CaptureSettings {
    std::uint32_t watchdog_ms = 0;
    std::uint32_t max_game_ms = 0; // 0: the runner's default cap
    // Once it names a signal the game processes stop, or are killed, and the
    // runs say they were stopped.
    std::function<const char*()> stop_requested;
    // Told of the frames compared so far, from time to time.
    std::function<void(const RunsCompared&)> progress;
};

// Plays the scenario on the old and the new build at once and compares them
// as they play. A build that crashes, throws or spins (watchdog_ms of wall
// time in one script turn) gives what it did up to then and the fault's
// report, instead of ending the tool.
void compare_in_game_processes(const Scenario& scenario, const std::string& old_plugin,
                               const std::string& new_plugin, const CaptureSettings& settings,
                               RunsCompared& compared);
