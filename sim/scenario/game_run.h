// A scenario played in a game process of its own: the plugin, the host and
// the game model live in the child, and whatever the plugin does (crash,
// spin, throw) ends only the child. The caller gets the run's result, or the
// fault report in its place.
#pragma once

#include "scenario/runner.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// How long a script may run without yielding before the watchdog stops it:
// far beyond any turn of a working plugin, short enough to notice.
constexpr std::uint32_t default_watchdog_ms = 5000;

// What a fault report says when the watchdog stopped a script.
std::string watchdog_hang_text(std::uint32_t watchdog_ms);

// A run's result in the bytes of a message between processes (the report
// of a fault goes in a message of its own).
std::string encode_run_result(const RunResult& result);
bool decode_run_result(std::string_view bytes, RunResult& result);

// Plays the scenario as run_scenario does, in a game process; the timeline is
// written by the child to the same stream. A fault ends the run with
// RunEnd::faulted and its report; a stop signal is passed on to the child,
// which is killed if it does not stop within half a second.
RunResult run_scenario_in_game_process(const Scenario& scenario, const RunOptions& options,
                                       std::ostream& timeline, std::uint32_t watchdog_ms);
