// varnel-chaos: seeded chaos sessions of the plugin in the simulated game,
// with every invariant checked per frame. Exits 1 on any violation.
#include "chaos/report.h"
#include "chaos/session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void print_usage() {
    std::puts("usage: varnel-chaos [--seed N] [--sessions N] [--hours H] [--no-probe] [--quiet]\n"
              "Runs N sessions (seeds N, N+1, ...) of H simulated hours each (default: seed 1,\n"
              "1 session, 1 hour), injecting faults and checking the plugin every frame.");
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 1;
    int sessions = 1;
    double hours = 1.0;
    bool probe = true;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (option == "--sessions" && i + 1 < argc) {
            sessions = std::atoi(argv[++i]);
        } else if (option == "--hours" && i + 1 < argc) {
            hours = std::atof(argv[++i]);
        } else if (option == "--no-probe") {
            probe = false;
        } else if (option == "--quiet") {
            quiet = true;
        } else {
            print_usage();
            return option == "--help" ? 0 : 2;
        }
    }
    std::vector<SessionReport> reports;
    bool clean = true;
    for (int s = 0; s < sessions; ++s) {
        SessionOptions options;
        options.seed = seed + static_cast<std::uint64_t>(s);
        options.hours = hours;
        options.end_probe = probe;
        reports.push_back(run_chaos_session(options));
        print_session_line(stdout, reports.back());
        std::fflush(stdout);
        clean = clean && reports.back().violation_count == 0 && reports.back().probe_passed;
    }
    if (!quiet || !clean) {
        print_summary(stdout, reports);
    }
    return clean ? 0 : 1;
}
