// varnel-sim: runs the plugin in the simulated game and tells what happened.
#include "sim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

void print_usage() {
    std::puts("usage: varnel-sim [--seconds N] [--work-dir DIR]\n"
              "Runs the Varnel plugin in the simulated game for N seconds of game time\n"
              "(default 5), then prints KORVAN.log and a summary of the native calls.");
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 5.0;
    SimOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--work-dir") == 0 && i + 1 < argc) {
            options.work_dir = argv[++i];
        } else {
            print_usage();
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    Sim sim(options);
    if (!sim.ok()) {
        std::fprintf(stderr, "varnel-sim: %s\n", sim.failure().c_str());
        return 1;
    }
    sim.run_ms(static_cast<std::uint32_t>(seconds * 1000.0));
    std::printf("Ran %llu frames (%.1f s of game time) in %s\n",
                static_cast<unsigned long long>(sim.frame()), seconds,
                sim.options.work_dir.c_str());
    std::printf("--- KORVAN.log ---\n%s", sim.log().c_str());
    std::map<std::string, std::uint64_t> calls;
    for (const TraceEntry& entry : sim.host->trace.entries) {
        ++calls[entry.native->name];
    }
    std::printf("--- native calls: %llu ---\n",
                static_cast<unsigned long long>(sim.host->trace.total));
    for (const auto& [name, count] : calls) {
        std::printf("%8llu  %s\n", static_cast<unsigned long long>(count), name.c_str());
    }
    if (!sim.ok()) {
        std::fprintf(stderr, "varnel-sim: %s\n", sim.failure().c_str());
        return 1;
    }
    return 0;
}
