// On Windows the game stays in the tool's process: the Wine check runs
// batch only, and compares traces, not crashes.
#include "scenario/game_run.h"

RunResult run_scenario_in_game_process(const Scenario& scenario, const RunOptions& options,
                                       std::ostream& timeline, std::uint32_t) {
    return run_scenario(scenario, options, timeline);
}
