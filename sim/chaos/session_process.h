// A chaos session played in a game process of its own, so that a plugin
// that crashes, throws or stops yielding is one session's violation, told
// with its seed and the fault report, and the soak goes on to the next.
#pragma once

#include "chaos/session.h"

#include <cstdint>

// The rule a fault of the plugin is counted under.
constexpr const char* plugin_fault_rule = "plugin-fault";
// The rule leaks are counted under, where LeakSanitizer runs: a game process
// ends without the check the process's end would make.
constexpr const char* leak_rule = "leaks";
// A script turn longer than this in wall time is a hang.
constexpr std::uint32_t chaos_watchdog_ms = 5000;

SessionReport run_chaos_session_in_game_process(const SessionOptions& options);
