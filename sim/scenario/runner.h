// Runs one parsed scenario in a fresh simulated session and tells, line by
// line on a timeline, what happened.
#pragma once

#include "scenario/scenario.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct RunProgress {
    const Scenario* scenario = nullptr;
    std::size_t command = 0; // index of the command being run
    std::uint32_t game_ms = 0;
    std::uint64_t frames = 0;
};

struct RunOptions {
    // The plugin library; empty means the one this build made.
    std::string plugin_path;
    // Where KORVAN.log, trace.txt, timeline.txt and the pictures go. Empty:
    // the run happens in a temporary folder that is removed afterwards.
    std::string out_dir;
    // Called after every frame; may be empty.
    std::function<void(const RunProgress&)> progress;
};

struct RunResult {
    bool passed = false;
    int expectations_held = 0;
    // One message per failed expectation, wait or run.
    std::vector<std::string> failures;
    std::uint64_t frames = 0;
    std::uint32_t game_ms = 0;
};

RunResult run_scenario(const Scenario& scenario, const RunOptions& options, std::ostream& timeline);
