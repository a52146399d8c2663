// varnel-keyrun: runs the plugin on a key schedule and writes what crossed the
// host interface, so the same run can be made on Linux and under Wine and the
// two compared. The same source builds for both; only sim/platform differs.
//
// Schedule file, one command a line ('#' starts a comment):
//   start T            the clock's first tick (default 100000)
//   run MS             game time to run, in milliseconds (default 5000)
//   at T down|up VK    from the first frame at or after tick T, the key is held
//                      or released (VK in decimal or 0x hex); in time order
// Writes DIR/trace.txt, one native call a line; the plugin writes DIR/KORVAN.log.
#include "sim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct KeyEvent {
    std::uint32_t tick = 0;
    int virtual_key = 0;
    bool down = false;
};

struct Schedule {
    std::uint32_t start_tick = 100000;
    std::uint32_t run_ms = 5000;
    std::vector<KeyEvent> events;
};

bool parse_number(const std::string& word, unsigned long long limit, unsigned long long& value) {
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoull(word.c_str(), &end, 0);
    return *end == '\0' && word[0] != '-' && value <= limit;
}

bool read_schedule(const std::string& path, Schedule& schedule, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string command, first, second, third;
        words >> command >> first >> second >> third;
        unsigned long long value = 0;
        unsigned long long key = 0;
        const bool well_formed =
            command.empty() ||
            (command == "start" && parse_number(first, 0xFFFFFFFFu, value) && second.empty()) ||
            (command == "run" && parse_number(first, 0xFFFFFFFFu, value) && second.empty()) ||
            (command == "at" && parse_number(first, 0xFFFFFFFFu, value) &&
             (second == "down" || second == "up") && parse_number(third, 255, key));
        if (!well_formed) {
            error = path + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        const auto tick = static_cast<std::uint32_t>(value);
        if (command == "start") {
            schedule.start_tick = tick;
        } else if (command == "run") {
            schedule.run_ms = tick;
        } else if (command == "at") {
            // Ticks compare across the clock's wrap, as the plugin's own deadlines do.
            if (!schedule.events.empty() &&
                static_cast<std::int32_t>(tick - schedule.events.back().tick) < 0) {
                error = path + ":" + std::to_string(number) + ": key events out of time order";
                return false;
            }
            schedule.events.push_back(KeyEvent{tick, static_cast<int>(key), second == "down"});
        }
    }
    return true;
}

void print_usage() {
    std::puts("usage: varnel-keyrun --work-dir DIR [--schedule FILE] [--plugin PATH]\n"
              "Runs the plugin on a key schedule; writes DIR/trace.txt and DIR/KORVAN.log.");
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string schedule_path;
    SimOptions options;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--work-dir") == 0 && has_value) {
            options.work_dir = fs::absolute(argv[++i]).string();
        } else if (std::strcmp(argv[i], "--schedule") == 0 && has_value) {
            schedule_path = argv[++i];
        } else if (std::strcmp(argv[i], "--plugin") == 0 && has_value) {
            options.plugin_path = fs::absolute(argv[++i]).string();
        } else {
            print_usage();
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    if (options.work_dir.empty()) {
        print_usage();
        return 2;
    }
    Schedule schedule;
    std::string error;
    if (!schedule_path.empty() && !read_schedule(schedule_path, schedule, error)) {
        std::fprintf(stderr, "varnel-keyrun: %s\n", error.c_str());
        return 2;
    }
    options.start_tick = schedule.start_tick;
    options.keep_full_trace = false;

    fs::create_directories(options.work_dir);
    const fs::path trace_path = fs::path(options.work_dir) / "trace.txt";
    std::FILE* trace_file = std::fopen(trace_path.string().c_str(), "wb");
    if (trace_file == nullptr) {
        std::fprintf(stderr, "varnel-keyrun: cannot write %s\n", trace_path.string().c_str());
        return 2;
    }
    Sim sim(options);
    sim.host->trace.sink = [trace_file](const Trace& trace, const TraceEntry& entry) {
        std::fputs(format_trace_entry(trace, entry).c_str(), trace_file);
        std::fputc('\n', trace_file);
    };
    std::printf("registered %zu scripts\n", sim.host->scripts.size());
    for (std::size_t i = 0; i < sim.host->scripts.size(); ++i) {
        const auto entry = reinterpret_cast<const void*>(sim.host->scripts[i].entry);
        std::printf("script %zu +0x%llx\n", i,
                    static_cast<unsigned long long>(plugin_offset(sim.plugin, entry)));
    }

    std::size_t next_event = 0;
    while (sim.ok() && sim.now() - schedule.start_tick < schedule.run_ms) {
        const std::uint32_t frame_tick = sim.now() + sim.options.frame_ms;
        for (; next_event < schedule.events.size(); ++next_event) {
            const KeyEvent& event = schedule.events[next_event];
            if (static_cast<std::int32_t>(frame_tick - event.tick) < 0) {
                break;
            }
            sim.set_key(event.virtual_key, event.down);
        }
        sim.step();
    }
    std::fclose(trace_file);
    if (!sim.ok()) {
        std::fprintf(stderr, "varnel-keyrun: %s\n", sim.failure().c_str());
        return 1;
    }
    std::printf("ran %llu frames, %llu native calls\n",
                static_cast<unsigned long long>(sim.frame()),
                static_cast<unsigned long long>(sim.host->trace.total));
    return 0;
}
