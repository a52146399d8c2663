// One chaos session: the plugin loaded fresh, a seeded stretch of simulated
// play with faults, then every fault ended and a short probe that the
// plugin still answers (a shift, a callout, a death), then the figures.
#pragma once

#include "chaos/faults.h"
#include "chaos/monitor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct SessionOptions {
    std::uint64_t seed = 1;
    double hours = 1.0;
    bool end_probe = true;
    std::string plugin_path; // empty: the one this build made
    // The game's working folder, made and removed by the caller; empty: a
    // temporary one of the session's own.
    std::string work_dir;
    // Asked before every frame of play: true ends the session there, without
    // its probe. May be empty.
    std::function<bool()> stop_requested;
};

struct SessionReport {
    std::uint64_t seed = 0;
    std::uint32_t start_tick = 0;
    std::uint64_t frames = 0;
    double hours = 0.0;
    double wall_seconds = 0.0;
    FaultCounts faults{};
    Tally tally;
    std::vector<Violation> violations;
    std::uint64_t violation_count = 0;
    std::map<std::string, std::uint64_t> violations_by_rule;
    std::map<std::string, std::uint64_t> log_counts;
    std::uint64_t shifts = 0;
    std::uint64_t offers = 0;
    std::uint64_t callouts = 0;
    std::uint64_t death_resets = 0;
    std::uint64_t native_calls = 0;
    std::uint64_t most_calls_between_waits = 0;
    std::uint64_t digest = 0;
    bool probe_passed = false;
    bool interrupted = false; // stop_requested ended it early
    // Set when the session could not be played for a reason of the machine's
    // (no temporary folder, no process), never the plugin's.
    std::string environment_error;
};

SessionReport run_chaos_session(const SessionOptions& options);

// The host calls a script may make between two waits before the watchdog
// stops the run: far above the plugin's longest pass (an outfit search that
// finds nothing, about 10000 calls), far below a loop that never waits.
constexpr std::uint64_t watchdog_limit = 100000;
