// varnel-chaos's command line, read strictly: every number whole and in its
// documented range, or the command is refused (exit status 2) with a
// message that names the range.
#pragma once

#include <cstdint>
#include <string>

// A session of this many simulated hours takes about an hour of wall time.
constexpr double max_hours = 1000.0;
constexpr std::uint64_t max_sessions = 10000;

struct ChaosSettings {
    std::uint64_t seed = 1;
    std::uint64_t sessions = 1;
    double hours = 1.0;
    bool probe = true;
    bool quiet = false;
};

// Reads argv into settings. Returns -1 to go on, or an exit status to end
// with: 0 after --help, 2 with message set for anything refused.
int read_chaos_options(int argc, char** argv, ChaosSettings& settings, std::string& message);

void print_chaos_help();
