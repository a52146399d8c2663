/*
 * Takes a comparison from the command line to an exit status. The arguments are read into one
 * options struct, then both plugin files and all scenario files are checked, and only then is the
 * output folder prepared and play begun, so bad input found by those checks leaves an earlier
 * report alone. The scenarios play one after another through a single RunsCompared, and each
 * result is moved into a list from which the report and the summary are built at the end. A stop
 * signal, a build that does not start or a failed write ends the run before the summary is
 * printed.
 */
#include "compare/compare.h"

#include "compare/capture.h"
#include "compare/report.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/stop_signals.h"
#include "platform/write_signals.h"
#include "scenario/exit_status.h"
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

void print_compare_help() {
    // The text is itself the printf format, so a percent sign added to it must be doubled.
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
        "  --max-game-time DURATION\n"
        "                  stop each build's run that has taken this much game time\n"
        "                  (default 120m); what both played up to then is compared\n"
        "  --quiet         print only each scenario's verdict, its faults and the report\n"
        "  --no-progress   no progress lines on stderr (one every 2s of a long compare)\n"
        "\n"
        "Each build plays in a game process of its own: a build that crashes, throws or\n"
        "spins (a script turn of 5s) where the other does not differs, and the report\n"
        "shows the fault on its side.\n"
        "Exit status: 0 identical, 1 different, 2 bad input (a build that is no 64-bit\n"
        "library, or is cut short, among it), 4 compare.html not written in full.\n"
        "docs/compare.md describes the report.\n");
}

struct CompareOptions {
    std::string old_plugin, new_plugin, out_dir;
    std::vector<std::string> files;
    // Stays 0 when --max-game-time is not given; a given value is never 0, because the reader
    // refuses that.
    std::uint32_t max_game_ms = 0;
    bool quiet = false, progress = true;
};

int usage_error(const std::string& message) {
    std::fprintf(stderr, "varnel-sim: %s (see --compare --help)\n", message.c_str());
    return exit_bad_input;
}

// Reads the command line into options; an exit status to end with, or -1 to go on.
int read_compare_options(int argc, char** argv, CompareOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        // The second test must come before the --compare branch, which would otherwise take
        // "--help" as the path of the old plugin.
        if (arg == "--help" || arg == "-h" ||
            (arg == "--compare" && has_value && std::string(argv[i + 1]) == "--help")) {
            print_compare_help();
            return exit_identical;
        } else if (arg == "--compare" && has_value && options.old_plugin.empty()) {
            // Taking the value moves i past it: in "--compare old.so a.scn", i goes from 1 to 2
            // here, and the loop's own step then lands on a.scn. The empty() test lets the option
            // be given once; a second --compare falls through to the refusal of unknown options,
            // as a second --plugin or --out does.
            options.old_plugin = argv[++i];
        } else if (arg == "--plugin" && has_value && options.new_plugin.empty()) {
            options.new_plugin = argv[++i];
        } else if (arg == "--out" && has_value && options.out_dir.empty()) {
            options.out_dir = argv[++i];
        } else if (arg == "--max-game-time") {
            // A missing value is handled here, not by the general refusal, so that the message can
            // show the expected form. Unlike the paths, this option may be repeated, and the last
            // value holds.
            const std::string text = has_value ? argv[++i] : "";
            std::uint32_t ms = 0;
            if (!parse_duration(text, ms) || ms == 0) {
                return usage_error(arg + " needs a duration of game time such as 120m or 90s " +
                                   "(more than 0, at most " + max_duration_text + ")" +
                                   (has_value ? ", got '" + printable(text) + "'" : std::string()));
            }
            options.max_game_ms = ms;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--no-progress") {
            options.progress = false;
        } else if (arg == "--") {
            // What follows "--" is taken as scenario files unread, so a file name may begin with a
            // dash. If "--" comes last, the range is empty and nothing is added.
            options.files.insert(options.files.end(), argv + i + 1, argv + argc);
            break;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage_error(shown_path(arg) +
                               " is not an option of --compare, or lacks its value");
        } else {
            options.files.push_back(arg);
        }
    }
    // Checked after the loop, so options and files may come in any order. The new plugin is not
    // required, as compare_main fills in a default.
    if (options.old_plugin.empty() || options.out_dir.empty() || options.files.empty()) {
        return usage_error("--compare needs OLD_PLUGIN, a scenario file and --out DIR");
    }
    return -1;
}

bool readable_file(const std::string& path) {
    std::error_code ec;
    // The error_code overload returns false on a file system error instead of throwing, so a path
    // that cannot be examined counts as not readable.
    return fs::is_regular_file(path, ec);
}

} // namespace

int compare_main(int argc, char** argv) {
    CompareOptions options;
    // The reader's -1 is the one result that goes on; help ends here too, with the status for
    // identical.
    if (const int status = read_compare_options(argc, argv, options); status >= 0) {
        return status;
    }
    const std::string& old_plugin = options.old_plugin;
    // Not const like its neighbours, since the default path is written through it into options.
    std::string& new_plugin = options.new_plugin;
    const std::string& out_dir = options.out_dir;
    const std::vector<std::string>& files = options.files;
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
    // Sized up front so that scenarios[i] belongs to files[i]. All are parsed before any is
    // played, so a mistake in the last file is told before time is spent on the first.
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
    CaptureSettings settings;
    settings.watchdog_ms = default_watchdog_ms;
    settings.max_game_ms = options.max_game_ms;
    // The function itself is handed over, not its result, so a signal that arrives during play can
    // be seen by calling it then.
    settings.stop_requested = stop_signal_name;
    if (options.progress) {
        settings.progress = [](const RunsCompared& compared) {
            // Progress goes to stderr, which keeps it out of a summary redirected from stdout.
            std::fprintf(stderr, "varnel-sim: comparing %s: %zu frames compared, %zu differ\n",
                         printable(compared.result.path, std::string::npos).c_str(),
                         compared.compared, compared.result.differing_frames);
        };
    }
    // Reused for each scenario, so it has to be reset between them; begin_comparison does that by
    // assigning a fresh RunsCompared.
    RunsCompared compared;
    for (std::size_t i = 0; i < files.size(); ++i) {
        compare_in_game_processes(scenarios[i], old_plugin, new_plugin, settings, compared);
        // Asked before the result is used, because a stopped run covers only part of the play.
        // Returning here also skips the write, so a report from an earlier run stays.
        if (const char* signal = stop_signal_name()) {
            std::fprintf(stderr, "varnel-sim: stopped by %s; no report written\n", signal);
            return stop_signal_exit_status();
        }
        builds = {compared.old_run.label, compared.new_run.label};
        for (const StreamedRun* run : {&compared.old_run, &compared.new_run}) {
            // A build that did not start and has no fault report leaves nothing to compare, so it
            // counts as bad input. With a fault report the scenario goes on, and the fault becomes
            // part of the comparison.
            if (!run->started && run->fault.empty()) {
                std::fprintf(stderr, "varnel-sim: %s\n",
                             run->failures.empty() ? "the game did not start"
                                                   : run->failures.front().c_str());
                return exit_bad_input;
            }
        }
        // The result is moved from here, so nothing may read compared.result until the next
        // scenario has reset it.
        comparisons.push_back(std::move(compared.result));
    }

    const fs::path report = fs::path(out_dir) / compare_report_name;
    // An empty reason means the report was written; otherwise this failure decides the exit
    // status, whatever the comparisons found.
    if (const std::string reason =
            write_new_file(report.string(), compare_html(builds, comparisons));
        !reason.empty()) {
        std::fprintf(stderr, "varnel-sim: cannot write %s: %s; the report is not complete\n",
                     shown_path(report.string()).c_str(), reason.c_str());
        return exit_unwritten;
    }
    // Written with fputs because the summary is data, not a format: a percent sign in a scenario's
    // path must not be read as a conversion.
    std::fputs(compare_summary(builds, comparisons, options.quiet).c_str(), stdout);
    std::printf("report: %s\n", shown_path(report.string()).c_str());
    bool identical = true;
    for (const ScenarioComparison& comparison : comparisons) {
        // One scenario that differs makes the whole run differ: true, false, true gives false. The
        // flag is used rather than the count of differing frames, which can be 0 when only the
        // faults or the calls and log lines after the last frame differ.
        identical = identical && comparison.identical;
    }
    return identical ? exit_identical : exit_different;
}
