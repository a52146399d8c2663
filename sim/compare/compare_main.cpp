#include "compare/compare.h"

#include "compare/capture.h"
#include "compare/report.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/stop_signals.h"
#include "platform/write_signals.h"
#include "scenario/game_run.h"
#include "scenario/parser.h"
#include "scenario/run_folder.h"
#include "scenario/words.h"
#include "sim.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int exit_identical = 0;
constexpr int exit_different = 1;
constexpr int exit_bad_input = 2;
constexpr int exit_unwritten = 4;

void print_compare_help() {
    std::printf(
        "usage: varnel-sim --compare OLD_PLUGIN [--plugin NEW_PLUGIN] FILE.scn... --out DIR\n"
        "\n"
        "Plays each scenario on two builds of the plugin and compares them frame by\n"
        "frame: KORVAN.log, every native call and every frame's drawing (its texts and\n"
        "rectangles, not its pixels, so a text one pixel lower is named as moved).\n"
        "Writes DIR/compare.html, one self-contained file, and a summary here.\n"
        "\n"
        "  --plugin PATH   the new build (default: this build's plugin)\n"
        "  --out DIR       where compare.html goes (made if missing; a run clears\n"
        "                  only a folder a run made, and only of run files)\n"
        "\n"
        "Each build plays in a game process of its own: a build that crashes, throws or\n"
        "spins (a script turn of 5s) where the other does not differs, and the report\n"
        "shows the fault on its side.\n"
        "Exit status: 0 identical, 1 different, 2 bad input (a build that is no 64-bit\n"
        "library, or is cut short, among it), 4 compare.html not written in full.\n"
        "docs/compare.md describes the report.\n");
}

bool readable_file(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace

int compare_main(int argc, char** argv) {
    std::string old_plugin, new_plugin, out_dir;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--help" || arg == "-h" ||
            (arg == "--compare" && has_value && std::string(argv[i + 1]) == "--help")) {
            print_compare_help();
            return exit_identical;
        } else if (arg == "--compare" && has_value && old_plugin.empty()) {
            old_plugin = argv[++i];
        } else if (arg == "--plugin" && has_value && new_plugin.empty()) {
            new_plugin = argv[++i];
        } else if (arg == "--out" && has_value && out_dir.empty()) {
            out_dir = argv[++i];
        } else if (arg == "--") {
            files.insert(files.end(), argv + i + 1, argv + argc);
            break;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr,
                         "varnel-sim: %s is not an option of --compare, or lacks its value "
                         "(see --compare --help)\n",
                         shown_path(arg).c_str());
            return exit_bad_input;
        } else {
            files.push_back(arg);
        }
    }
    if (old_plugin.empty() || out_dir.empty() || files.empty()) {
        std::fprintf(stderr, "varnel-sim: --compare needs OLD_PLUGIN, a scenario file and "
                             "--out DIR (see --compare --help)\n");
        return exit_bad_input;
    }
    if (new_plugin.empty()) {
        new_plugin = default_plugin_path();
    }
    for (const std::string& plugin : {old_plugin, new_plugin}) {
        if (!readable_file(plugin)) {
            std::fprintf(stderr, "varnel-sim: no plugin library at %s\n",
                         shown_path(plugin).c_str());
            return exit_bad_input;
        }
        if (const std::string fault = library_file_fault(plugin); !fault.empty()) {
            std::fprintf(stderr, "varnel-sim: the plugin library %s is %s\n",
                         shown_path(plugin).c_str(), fault.c_str());
            return exit_bad_input;
        }
    }
    std::vector<Scenario> scenarios(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::vector<std::string> errors;
        if (!parse_scenario_file(files[i], scenarios[i], errors)) {
            for (const std::string& error : errors) {
                std::fprintf(stderr, "%s\n", error.c_str());
            }
            return exit_bad_input;
        }
    }
    // A write past the file-size limit fails, and is told, instead of ending the process.
    catch_write_signals();
    // Ctrl+C and SIGTERM stop both builds' game processes, which leave nothing behind.
    catch_stop_signals(true);
    // Held until the process ends: no other run clears the folder meanwhile.
    FileLock lock;
    // The last report stays until the new one replaces it whole.
    if (std::string error; !prepare_run_folder(out_dir, {compare_report_name}, lock, error, true)) {
        std::fprintf(stderr, "varnel-sim: %s\n", error.c_str());
        return exit_bad_input;
    }

    CompareBuilds builds;
    std::vector<ScenarioComparison> comparisons;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::vector<CapturedRun> both = capture_runs_in_game_processes(
            scenarios[i], {old_plugin, new_plugin}, default_watchdog_ms, stop_signal_name);
        const CapturedRun& old_run = both[0];
        const CapturedRun& new_run = both[1];
        if (const char* signal = stop_signal_name()) {
            std::fprintf(stderr, "varnel-sim: stopped by %s; no report written\n", signal);
            return stop_signal_exit_status();
        }
        builds = {old_run.label, new_run.label};
        for (const CapturedRun* run : {&old_run, &new_run}) {
            if (!run->started && run->fault.empty()) {
                std::fprintf(stderr, "varnel-sim: %s\n",
                             run->failures.empty() ? "the game did not start"
                                                   : run->failures.front().c_str());
                return exit_bad_input;
            }
        }
        comparisons.push_back(compare_runs(shown_path(files[i]), old_run, new_run));
    }

    const fs::path report = fs::path(out_dir) / compare_report_name;
    if (const std::string reason =
            write_new_file(report.string(), compare_html(builds, comparisons));
        !reason.empty()) {
        std::fprintf(stderr, "varnel-sim: cannot write %s: %s; the report is not complete\n",
                     shown_path(report.string()).c_str(), reason.c_str());
        return exit_unwritten;
    }
    std::fputs(compare_summary(builds, comparisons).c_str(), stdout);
    std::printf("report: %s\n", shown_path(report.string()).c_str());
    bool identical = true;
    for (const ScenarioComparison& comparison : comparisons) {
        identical = identical && comparison.identical;
    }
    return identical ? exit_identical : exit_different;
}
