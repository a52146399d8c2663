// The wall clock, for what a person reads: stamps in file names and labels.
// Game time never comes from here.
#pragma once

#include <cstdint>
#include <string>

// Seconds since 1970-01-01 00:00 UTC, now.
std::int64_t wall_seconds_now();

// A moment as UTC text, in strftime's format (at most 63 characters).
std::string utc_text(std::int64_t seconds, const char* format);
