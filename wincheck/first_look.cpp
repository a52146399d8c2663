// varnel-firstlook: loads the plugin as the game would, lists the scripts it
// registered, as offsets into the library for its symbol table to name, and
// runs it for a few seconds of game time in DIR, where it writes KORVAN.log.
#include "sim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv) {
    SimOptions options;
    double seconds = 5.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--work-dir") == 0 && i + 1 < argc) {
            options.work_dir = std::filesystem::absolute(argv[++i]).string();
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            options.work_dir.clear();
            break;
        }
    }
    if (options.work_dir.empty()) {
        std::puts("usage: varnel-firstlook --work-dir DIR [--seconds N]");
        return 2;
    }
    Sim sim(options);
    std::printf("registered %zu scripts\n", sim.script_count());
    for (std::size_t i = 0; i < sim.script_count(); ++i) {
        const auto entry = reinterpret_cast<const void*>(sim.script(i).entry);
        std::printf("script %zu +0x%llx\n", i,
                    static_cast<unsigned long long>(plugin_offset(sim.plugin, entry)));
    }
    if (!sim.run_ms(static_cast<std::uint32_t>(seconds * 1000.0))) {
        std::fprintf(stderr, "varnel-firstlook: %s\n", sim.failure().c_str());
        return 1;
    }
    std::printf("ran %llu frames\n", static_cast<unsigned long long>(sim.frame()));
    return 0;
}
