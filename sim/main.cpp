// varnel-sim: runs scenario files against the plugin in the simulated game
// and prints what happened, frame by frame where it matters.
#include "scenario/key_names.h"
#include "scenario/parser.h"
#include "scenario/runner.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

void print_help() {
    std::printf("usage: varnel-sim [options] SCENARIO...\n"
                "\n"
                "Runs each scenario file against the Varnel plugin in the simulated game, one\n"
                "fresh game per file, and prints a timeline: game time since the start, keys\n"
                "pressed and released, menus opened and answered, KORVAN.log lines, and what\n"
                "happens in the world. Every file is checked before anything runs; a malformed\n"
                "line is reported as FILE:LINE: what was expected.\n"
                "\n"
                "Exit status: 0 when every expectation of every scenario held, 1 when one did\n"
                "not (or a wait-until ran out of time, or the game stopped), 2 for bad options\n"
                "or malformed scenario files.\n"
                "\n"
                "Options:\n"
                "  --out DIR       keep the run's files in DIR/NAME/ (NAME: the scenario file's\n"
                "                  name without .scn): KORVAN.log, trace.txt (every native call,\n"
                "                  one line each), timeline.txt and the pictures\n"
                "  --plugin PATH   the plugin library to load (default: the one this build made)\n"
                "  --quiet         print only each scenario's verdict and its failures\n"
                "  --no-progress   no progress lines on stderr (one every 2s of a long run)\n"
                "  --check         only check the files; run nothing\n"
                "  --help          this text\n"
                "\n"
                "Scenario files: one command a line; # starts a comment; texts with spaces go in\n"
                "double quotes (\\\" and \\\\ inside). Durations: 500ms, 2s, 1.5s, 1m30s.\n"
                "\n"
                "  start-tick N             the clock's first tick (before any other command)\n"
                "  screen W H               the screen size (before the first command: from the\n"
                "                           start; later: from the next frame)\n"
                "  hold KEY [for] DURATION  hold a key down, then release it\n"
                "  press KEY                hold a key for one menu input window (150ms)\n"
                "  down KEY / up KEY        hold a key until released / release it\n"
                "  wait DURATION            let the game run\n"
                "  wait-until CONDITION [within DURATION]\n"
                "                           run until the condition holds; fails the run when\n"
                "                           it has not held within the time (default 30s)\n"
                "  expect CONDITION         the condition holds now, or the scenario fails\n"
                "  kill player|subject|subject-vehicle|partner N\n"
                "  revive player\n"
                "  delete subject|subject-vehicle|partner N\n"
                "  model unavailable|available NAME...\n"
                "  target locked|free-aim subject|subject-vehicle|partner N\n"
                "  target none\n"
                "  give-wanted N            the player gets wanted level N\n"
                "  picture NAME             the frame on screen as NAME.svg (and NAME.png)\n"
                "\n"
                "  The subject is the callout's driver (the ped the plugin has the game create\n"
                "  as a random driver); partner N is the N-th ped the plugin created.\n"
                "\n"
                "Conditions (any of them after `not` for the opposite):\n"
                "  log TEXT                 the log holds TEXT after the previous log match\n"
                "  menu [TITLE [on ROW]]    a menu is on screen (titled TITLE, ROW highlighted)\n"
                "  highlight ROW            the menu on screen has ROW highlighted\n"
                "  status [TEXT]            the availability line is drawn (reading TEXT)\n"
                "  banner [TEXT]            the banner is drawn (reading TEXT)\n"
                "  notification [TEXT]      a notification is drawn (reading TEXT)\n"
                "  text TEXT                some text on screen reads TEXT\n"
                "  wanted N                 the game shows N wanted stars (fake level if set)\n"
                "  player dead|alive\n"
                "  player-model NAME\n"
                "  player-vehicle [NAME]    the player sits in a vehicle (of model NAME)\n"
                "  partners N               N partners are alive and still the plugin's\n"
                "  subject alive|dead|gone\n"
                "\n"
                "Keys: %s.\n"
                "\n"
                "docs/scenarios.md describes the format with examples.\n",
                key_name_list());
}

// A line on stderr every two seconds of a long run, so a slow run shows it
// is alive. Whole lines: they read the same on a terminal and in a log.
struct ProgressLine {
    bool enabled = true;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

    void show(const RunProgress& progress) {
        const auto now = std::chrono::steady_clock::now();
        if (!enabled || now - last < std::chrono::seconds(2)) {
            return;
        }
        last = now;
        std::fprintf(stderr, "... %s: line %zu of %zu, game time %s, frame %llu\n",
                     progress.scenario->name.c_str(), progress.command + 1,
                     progress.scenario->commands.size(), format_game_time(progress.game_ms).c_str(),
                     static_cast<unsigned long long>(progress.frames));
    }
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string out_dir;
    RunOptions options;
    bool quiet = false;
    bool check_only = false;
    ProgressLine progress;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            print_help();
            return 0;
        } else if ((arg == "--out" || arg == "--plugin") && i + 1 < argc) {
            (arg == "--out" ? out_dir : options.plugin_path) = argv[++i];
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--no-progress") {
            progress.enabled = false;
        } else if (arg == "--check") {
            check_only = true;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "varnel-sim: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "varnel-sim: no scenario file given (see --help)\n");
        return 2;
    }

    // Every file is read and checked before the first one runs.
    std::vector<Scenario> scenarios(files.size());
    std::vector<std::string> errors;
    std::set<std::string> names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        parse_scenario_file(files[i], scenarios[i], errors);
        if (!out_dir.empty() && !names.insert(scenarios[i].name).second) {
            errors.push_back(files[i] + ": another scenario has the name " + scenarios[i].name +
                             ", and both would write to the same output folder");
        }
    }
    for (const std::string& error : errors) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    if (!errors.empty()) {
        return 2;
    }
    if (check_only) {
        std::printf("%zu scenario file%s checked\n", files.size(), files.size() == 1 ? "" : "s");
        return 0;
    }

    options.progress = [&progress](const RunProgress& p) { progress.show(p); };
    std::ostream silent(nullptr);
    int failed = 0;
    for (const Scenario& scenario : scenarios) {
        if (!out_dir.empty()) {
            options.out_dir = (std::filesystem::path(out_dir) / scenario.name).string();
        }
        const RunResult result = run_scenario(scenario, options, quiet ? silent : std::cout);
        std::cout.flush();
        if (!result.passed) {
            ++failed;
        }
        if (quiet) {
            for (const std::string& failure : result.failures) {
                std::printf("FAILED %s\n", failure.c_str());
            }
            std::printf("%s: %s (%d expectations held)\n", scenario.path.c_str(),
                        result.passed ? "passed" : "FAILED", result.expectations_held);
        }
        if (!out_dir.empty()) {
            std::printf("files of %s: %s\n", scenario.name.c_str(), options.out_dir.c_str());
        }
    }
    if (scenarios.size() > 1) {
        std::printf("%zu scenarios: %zu passed, %d failed\n", scenarios.size(),
                    scenarios.size() - static_cast<std::size_t>(failed), failed);
    }
    return failed == 0 ? 0 : 1;
}
