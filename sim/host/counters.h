// What the host counts, readable above Sim (see Sim::counters).
#pragma once

#include <cstdint>

// Calls into the host, by kind, and the most any script made between two of
// its waits (a script that never waits would starve the game).
struct HostCounters {
    std::uint64_t native_init = 0;
    std::uint64_t native_push = 0;
    std::uint64_t native_call = 0;
    std::uint64_t script_wait = 0;
    std::uint64_t calls_since_wait = 0;
    std::uint64_t most_calls_between_waits = 0;
};
