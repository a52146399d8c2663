// What the active host was doing, for a fault report: the frame and game
// time, the script whose turn it was, the native being called or the last
// one that returned, and the newest native calls, read as the live page
// lists them (by the game's own kinds of their arguments).
#pragma once

#include <cstddef>
#include <string>

constexpr std::size_t fault_context_calls = 20;

// Appends those lines; nothing when no host is active.
void describe_active_host(std::string& context);
