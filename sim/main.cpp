// varnel-sim: runs scenario files against the plugin in the simulated game
// and prints what happened, frame by frame where it matters.
#include "main_help.h"
#include "platform/library.h"
#include "platform/stop_signals.h"
#include "platform/write_signals.h"
#include "scenario/exit_status.h"
#include "scenario/game_run.h"
#include "scenario/limits.h"
#include "scenario/parser.h"
#include "scenario/run_folder.h"
#include "scenario/run_output.h"
#include "scenario/runner.h"
#include "scenario/words.h"
#ifdef VARNEL_LIVE
#include "live/live.h"
#endif
#ifdef VARNEL_COMPARE
#include "compare/compare.h"
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A line on stderr every two seconds of a long run, so a slow run shows it
// is alive. Whole lines: they read the same on a terminal and in a log.
struct ProgressLine {
    bool enabled = true;
    // Counted from construction, so nothing shows in the first two seconds. One object serves all
    // the files, so several short runs share the same interval.
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

    void show(const RunProgress& progress) {
        const auto now = std::chrono::steady_clock::now();
        if (!enabled || now - last < std::chrono::seconds(2)) {
            return;
        }
        last = now;
        // The scenario must still hold its commands, and progress.command must be a valid index
        // into them. The run is given a freshly parsed scenario, not one of main's checked ones,
        // whose commands have been dropped.
        const Scenario& scenario = *progress.scenario;
        std::fprintf(stderr, "... %s: line %d of %d, game time %s, frame %llu\n",
                     scenario.path.c_str(), scenario.commands[progress.command].line,
                     scenario.lines, format_game_time(progress.game_ms).c_str(),
                     static_cast<unsigned long long>(progress.frames));
    }
};

struct Settings {
    std::vector<std::string> files;
    // The parent folder: main puts each run's own folder, named after the scenario, in
    // options.out_dir before the run.
    std::string out_dir;
    RunOptions options;
    std::uint32_t watchdog_ms = default_watchdog_ms;
    bool quiet = false;
    bool check_only = false;
};

// Returns the status as well as printing, so that a caller can end with it in one statement.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "varnel-sim: %s (see --help)\n", message.c_str());
    return exit_bad_input;
}

// Reads the options into settings; returns an exit status to end with, or
// -1 to go on.
int read_options(int argc, char** argv, Settings& settings, ProgressLine& progress) {
    // Set by "--": every argument after it is a scenario file, even one that begins with a dash.
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The option's value: null when it is missing, empty or another option.
        auto value = [&]() -> const char* {
            // Only two dashes mark another option, so "--out --quiet" has no value while "--out
            // -x" takes "-x". The index moves on only when a value is taken, so a refused argument
            // is not swallowed.
            const bool given = i + 1 < argc && argv[i + 1][0] != '\0' &&
                               std::string(argv[i + 1]).compare(0, 2, "--") != 0;
            return given ? argv[++i] : nullptr;
        };
        // A lone "-" is not a file: it falls through to the unknown option at the end.
        if (options_done || arg.empty() || arg[0] != '-') {
            settings.files.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            print_help();
            return exit_passed;
        } else if (arg == "--out") {
            const char* dir = value();
            if (dir == nullptr) {
                return usage_error("--out needs a folder: --out DIR");
            }
            settings.out_dir = dir;
        } else if (arg == "--plugin") {
            const char* path = value();
            if (path == nullptr) {
                return usage_error("--plugin needs the plugin library's path: --plugin PATH");
            }
            settings.options.plugin_path = path;
        } else if (arg == "--max-game-time") {
            const char* text = value();
            std::uint32_t ms = 0;
            bool too_long = false;
            // Tested first to give a duration that is too long its own message; the test below
            // would report it as malformed.
            if (text != nullptr && !parse_duration(text, ms, &too_long) && too_long) {
                return usage_error(arg + " " + printable(text) +
                                   " is longer than the longest duration, " + max_duration_text);
            }
            // Zero parses as a duration but is refused here, as the cap must leave some game time
            // to play.
            if (text == nullptr || !parse_duration(text, ms) || ms == 0) {
                return usage_error(arg + " needs a duration of game time such as 120m or 90s " +
                                   "(more than 0, at most " + max_duration_text + ")" +
                                   (text ? ", got '" + printable(text) + "'" : std::string()));
            }
            settings.options.max_game_ms = ms;
        } else if (arg == "--watchdog") {
            const char* text = value();
            std::uint32_t ms = 0;
            if (text == nullptr || !parse_watchdog(text, ms)) {
                return usage_error(watchdog_usage(text));
            }
            settings.watchdog_ms = ms;
        } else if (arg == "--trace-limit") {
            const char* text = value();
            std::uint64_t mib = 0;
            if (text == nullptr || !parse_unsigned(text, max_trace_limit_mib, mib)) {
                return usage_error(arg + " needs a whole number of MiB from 0 to " +
                                   std::to_string(max_trace_limit_mib) + " (0: no trace.txt)" +
                                   (text ? ", got '" + printable(text) + "'" : std::string()));
            }
            // MiB to bytes: 3 becomes 3145728, and 0 stays 0.
            settings.options.trace_limit_bytes = mib << 20;
        } else if (arg == "--quiet") {
            settings.quiet = true;
        } else if (arg == "--no-progress") {
            progress.enabled = false;
        } else if (arg == "--check") {
            settings.check_only = true;
        } else {
            return usage_error("unknown option '" + printable(arg) + "'");
        }
    }
    // Checked after the loop, so --help and a faulty option are answered first, even with no file
    // given.
    if (settings.files.empty()) {
        return usage_error("no scenario file given");
    }
    return -1;
}

// A fault report line by line as shown: the plugin's own texts (an
// exception's) may hold anything.
std::string printable_lines(const std::string& text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        // The last line may have no '\n'; find then gives npos, which the minimum turns into the
        // end of the text. Both "a\nb" and "a\nb\n" come out as two whole lines, and an empty text
        // as none.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        shown += printable(text.substr(at, end - at), std::string::npos) + "\n";
        at = end + 1;
    }
    return shown;
}

// The report ends timeline.txt: the game process wrote the rest and is gone.
void append_fault_to_timeline(const fs::path& path, const std::string& fault, bool& unwritten) {
    StreamedFile file;
    int error = file.open(path, std::ios::app);
    // Failures to open and to close end in the same message. The caller's flag is only ever raised
    // here, so a failure from an earlier run is kept.
    if (error == 0) {
        file.stream << fault;
        error = file.close();
    }
    if (error != 0) {
        std::fprintf(stderr, "varnel-sim: cannot write %s; the run's files are not complete\n",
                     printable(path.string()).c_str());
        unwritten = true;
    }
}

// A reader that closed standard output (EPIPE) only ends the printing: the
// run's files are written in full all the same. Any other failure to print
// is a failed write, and told.
bool printing_failed() {
    // Output is buffered, so a failure may show only at the flush; ferror catches one that an
    // earlier print already met.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return false;
    }
    const int error = errno;
    if (error == EPIPE) {
        return false;
    }
    // The stream's error mark can outlast errno, so a value of 0 is told as an input/output error
    // instead of as success.
    std::fprintf(stderr, "varnel-sim: cannot write the standard output: %s\n",
                 std::strerror(error != 0 ? error : EIO));
    return true;
}

} // namespace

int main(int argc, char** argv) {
#ifdef VARNEL_LIVE
    // Looked for ahead of read_options, which does not know --live and would refuse it. The search
    // ends at "--", so a scenario file of that name can still be given after it.
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        if (std::string(argv[i]) == "--live") {
            return live_main(argc, argv);
        }
    }
#endif
#ifdef VARNEL_COMPARE
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        if (std::string(argv[i]) == "--compare") {
            return compare_main(argc, argv);
        }
    }
#endif
    Settings settings;
    ProgressLine progress;
    // Zero is a status too, the one --help ends with, so only a negative value goes on.
    if (const int status = read_options(argc, argv, settings, progress); status >= 0) {
        return status;
    }

    // Every file is read and checked before the first one runs; each one's
    // commands are read again when it runs, so memory holds one file's
    // commands at a time however many files are given.
    std::vector<Scenario> scenarios(settings.files.size());
    std::vector<std::string> errors;
    for (std::size_t i = 0; i < settings.files.size(); ++i) {
        // The result is not needed here: errors gathers what is wrong with each file, so one start
        // reports all of it.
        parse_scenario_file(settings.files[i], scenarios[i], errors);
        std::vector<Command>().swap(scenarios[i].commands); // its storage too
    }
    // The folders are named after the scenarios, so they are checked only when every file parsed.
    if (!settings.out_dir.empty() && errors.empty()) {
        check_out_folders(settings.out_dir, scenarios, errors);
    }
    // Passed to the file tests below so that a path that cannot be examined gives false instead of
    // an exception.
    std::error_code ec;
    const std::string& plugin = settings.options.plugin_path;
    // Only a plain file: loading a pipe would wait for a writer.
    if (!plugin.empty() && !fs::is_regular_file(plugin, ec)) {
        errors.push_back("varnel-sim: --plugin " + printable(plugin, std::string::npos) +
                         (fs::exists(plugin, ec) ? ": not a plain file; a library is one"
                                                 : ": no such library"));
    } else if (const std::string fault = plugin.empty() ? "" : library_file_fault(plugin);
               !fault.empty()) {
        errors.push_back("varnel-sim: --plugin " + printable(plugin, std::string::npos) + " is " +
                         fault);
    }
    for (const std::string& error : errors) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    if (!errors.empty()) {
        return exit_bad_input;
    }
    // By now --out and --plugin have been checked as well, and no run folder has been prepared.
    if (settings.check_only) {
        std::printf("%zu scenario file%s checked\n", scenarios.size(),
                    scenarios.size() == 1 ? "" : "s");
        return exit_passed;
    }

    catch_write_signals();
    RunOptions& options = settings.options;
    // The callback holds a reference to progress, which lives in main and so outlasts the runs.
    options.progress = [&progress](const RunProgress& p) { progress.show(p); };
    options.stop_requested = stop_signal_name;
    catch_stop_signals(true);
    // A stream without a buffer discards what is written to it; --quiet gives it to the run in
    // place of the standard output.
    std::ostream silent(nullptr);
    int failed = 0;
    bool cap_reached = false;
    bool unwritten = false;
    bool faulted = false;
    for (const std::string& file : settings.files) {
        Scenario scenario;
        // The file changed since it was checked: told as any malformed file.
        if (!parse_scenario_file(file, scenario, errors)) {
            for (const std::string& error : errors) {
                std::fprintf(stderr, "%s\n", error.c_str());
            }
            return exit_bad_input;
        }
        // One lock for each pass, held from the folder's preparation until the last of this run's
        // files is written. Without --out it is never handed to prepare_run_folder.
        FileLock lock;
        if (!settings.out_dir.empty()) {
            const fs::path folder = fs::path(settings.out_dir) / scenario.name;
            std::string error;
            if (!prepare_run_folder(folder, run_file_names(scenario), lock, error)) {
                std::fprintf(stderr, "varnel-sim: %s\n", error.c_str());
                return exit_bad_input;
            }
            options.out_dir = folder.string();
        }
        const RunResult result = run_scenario_in_game_process(
            scenario, options, settings.quiet ? silent : std::cout, settings.watchdog_ms);
        // Puts the run's own lines out before a fault report goes to stderr, so the two read in
        // order on a terminal.
        std::cout.flush();
        if (result.ended == RunEnd::faulted) {
            faulted = true;
            const std::string report = printable_lines(result.fault);
            std::fprintf(stderr, "varnel-sim: %s: the plugin crashed or stopped answering\n%s",
                         printable(scenario.path).c_str(), report.c_str());
            if (!options.out_dir.empty()) {
                append_fault_to_timeline(fs::path(options.out_dir) / "timeline.txt", report,
                                         unwritten);
            }
        }
        // Only after the fault report is in timeline.txt: unlocked sooner, the folder could be
        // taken by another run while this one still writes to it.
        unlock_file(lock);
        if (!result.unwritten.empty()) {
            std::fprintf(stderr, "varnel-sim: cannot write %s; the run's files are not complete\n",
                         result.unwritten.c_str());
            unwritten = true;
        }
        failed += result.passed ? 0 : 1;
        cap_reached = cap_reached || result.ended == RunEnd::cap_reached;
        // The run's own output was discarded, so its failures and its verdict are printed here
        // instead.
        if (settings.quiet) {
            for (const std::string& failure : result.failures) {
                std::printf("FAILED %s\n", failure.c_str());
            }
            std::printf("%s: %s (%d expectations held)\n", scenario.path.c_str(),
                        result.passed ? "passed" : "FAILED", result.expectations_held);
        }
        if (!options.out_dir.empty() && fs::is_directory(options.out_dir, ec)) {
            std::printf("files of %s: %s\n", scenario.name.c_str(),
                        printable(options.out_dir, std::string::npos).c_str());
        }
        // A stop ends the whole batch: the remaining files are not run, the totals are not
        // printed, and the signal's status replaces the ones chosen below.
        if (result.ended == RunEnd::interrupted) {
            std::fflush(stdout);
            std::fprintf(stderr, "varnel-sim: %s in %s, at game time %s\n", stop_signal_name(),
                         result.stopped_at.c_str(), format_game_time(result.game_ms).c_str());
            return stop_signal_exit_status();
        }
    }
    if (scenarios.size() > 1) {
        // Each file adds at most one to failed, so the unsigned subtraction cannot go below zero.
        std::printf("%zu scenarios: %zu passed, %d failed\n", scenarios.size(),
                    scenarios.size() - static_cast<std::size_t>(failed), failed);
    }
    // The gravest outcome sets the status: files or output not written, then a fault, then the
    // time cap, then failed expectations. With one run faulted and another failed, the result is
    // exit_plugin_fault. printing_failed stands first so that the output is flushed and its error
    // told even when unwritten is already true.
    if (printing_failed() || unwritten) {
        return exit_unwritten;
    }
    if (faulted) {
        return exit_plugin_fault;
    }
    if (cap_reached) {
        return exit_cap_reached;
    }
    return failed == 0 ? exit_passed : exit_failed;
}
