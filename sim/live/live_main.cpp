/*
 * Turns the command line of a live session into a LiveOptions, then brings the session up and
 * tears it down again. Arguments, plugin library, first scenario and run folder are checked in
 * that order before the server starts, and the folder is prepared only once the server has its
 * port. Server and session meet in one LiveShared on live_main's stack, so the server has to be
 * stopped before live_main returns. A refusal is told on stderr and returns 2; otherwise the
 * session's own status is returned, or 0 after the help.
 */
#include "live/live.h"

#include "live/server.h"
#include "live/session.h"
#include "platform/stop_signals.h"
#include "platform/write_signals.h"
#include "scenario/game_run.h"
#include "scenario/parser.h"
#include "scenario/run_folder.h"
#include "scenario/run_output.h"
#include "scenario/words.h"
#include "sim.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Also printed by the help, so that text follows a change made here.
constexpr int default_port = 8765;

// The options that take a value: the next argument.
bool takes_value(const std::string& arg) {
    // The --watchdog branch of live_main relies on its place in this list: it reads the next
    // argument without testing that there is one.
    return arg == "--port" || arg == "--out" || arg == "--plugin" || arg == "--break-on" ||
           arg == "--watchdog";
}

// The text is a printf format: its %d, %zu and %s take the arguments at the end in that order, and
// a literal percent sign added to it must be doubled.
void print_live_help() {
    std::printf(
        "usage: varnel-sim --live [options] [SCENARIO]\n"
        "\n"
        "Plays the plugin in real time, one game frame per 16 ms, from a browser page on\n"
        "this machine: the plugin's keys on the keyboard, the frame as the game draws it,\n"
        "a map of the world, the timeline and KORVAN.log as they grow. Everything played\n"
        "is recorded as a scenario file that replays in batch varnel-sim to the same log\n"
        "and trace. When the plugin library is rebuilt, the session restarts with the new\n"
        "build and replays what was played so far.\n"
        "\n"
        "SCENARIO, when given, is played to its end first; then the keyboard takes over.\n"
        "\n"
        "Options:\n"
        "  --port N        listen on port N of 127.0.0.1 and ::1 (default %d; 0: any free)\n"
        "  --out DIR       keep the session's files in DIR/live/ (KORVAN.log, trace.txt,\n"
        "                  timeline.txt) and saved recordings as DIR/live-TIME.scn; the\n"
        "                  recording is also saved there when the session ends\n"
        "  --plugin PATH   the plugin library to load and watch (default: this build's)\n"
        "  --no-replay     after a rebuild, start afresh instead of replaying\n"
        "  --paused        start paused\n"
        "  --no-checkpoints\n"
        "                  keep no checkpoints of the game: each go-to back replays the\n"
        "                  branch from frame 0 (to measure what they save)\n"
        "  --search-processes N\n"
        "                  back to the previous break point scans the frames before\n"
        "                  in at most N game processes side by side (default 4, and\n"
        "                  the cores less one); 0: one stretch after another in the\n"
        "                  session's own game\n"
        "  --break-on B    pause the game after the frame in which B happens; repeat it\n"
        "                  for more (at most %zu; the page adds and removes them too):\n"
        "                    log:TEXT     a new KORVAN.log line holds TEXT\n"
        "                    native:NAME  the plugin calls the native NAME, as\n"
        "                                 trace.txt names it (create_vehicle)\n"
        "                    menu         a menu opens\n"
        "                    menu:TITLE   the menu titled TITLE opens\n"
        "                  Only frames played live stop: never the replay of the\n"
        "                  first file or of the recording after a rebuild or restart.\n"
        "  --watchdog DURATION\n"
        "                  a script that runs this long (wall time) without yielding\n"
        "                  is stopped and reported like a crash (default %s; 0: none)\n"
        "  --help          this text\n"
        "\n"
        "docs/live.md describes the page.\n",
        default_port, max_break_points, format_duration(default_watchdog_ms).c_str());
}

} // namespace

int live_main(int argc, char** argv) {
    LiveOptions options;
    int port = default_port;
    // The scenario's path; empty means that none was given, which the later steps test.
    std::string first;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--live") {
            // The switch may stand anywhere among the arguments, so it is skipped wherever it
            // turns up.
            continue;
        } else if (!has_value && takes_value(arg)) {
            std::fprintf(stderr, "varnel-sim: %s needs a value (see --live --help)\n", arg.c_str());
            return 2;
        } else if (arg == "--help" || arg == "-h") {
            // Takes effect where it stands: arguments before it have already been checked, those
            // after it are not looked at.
            print_live_help();
            return 0;
        } else if (arg == "--port" && has_value) {
            char* end = nullptr;
            // The increment moves i on to the value, so argv[i] below is the number's text and the
            // loop goes on after it. For "80x" end stops at the x, and for text without digits it
            // stays at the start; both are refused. A number too large for long comes back as the
            // largest long, which the range test refuses.
            const long value = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || value < 0 || value > 65535) {
                std::fprintf(stderr,
                             "varnel-sim: --port takes a port number from 0 to 65535, not %s\n",
                             shown_path(argv[i]).c_str());
                return 2;
            }
            port = static_cast<int>(value);
        } else if (arg == "--out" && has_value) {
            options.out_dir = argv[++i];
        } else if (arg == "--plugin" && has_value) {
            options.plugin_path = argv[++i];
        } else if (arg == "--no-replay") {
            options.replay_on_reload = false;
        } else if (arg == "--paused") {
            options.start_paused = true;
        } else if (arg == "--no-checkpoints") {
            options.checkpoint_every = 0;
        } else if (arg == "--search-processes" && has_value) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            // Zero passes: it asks for the search to go one stretch after another in the session's
            // own game.
            if (end == argv[i] || *end != '\0' || value < 0 || value > 64) {
                std::fprintf(stderr,
                             "varnel-sim: --search-processes takes a number from 0 to 64, not %s\n",
                             shown_path(argv[i]).c_str());
                return 2;
            }
            options.search_processes = static_cast<int>(value);
        } else if (arg == "--watchdog") {
            if (!parse_watchdog(argv[++i], options.watchdog_ms)) {
                std::fprintf(stderr, "varnel-sim: %s\n", watchdog_usage(argv[i]).c_str());
                return 2;
            }
        } else if (arg == "--break-on" && has_value) {
            BreakPoint point;
            std::string error;
            // A point is added only once it has parsed, and whichever step refuses leaves its
            // reason in error. Each further --break-on adds to the same set.
            if (!parse_break_point(argv[++i], point, error) ||
                !add_break_point(options.breaks, point, error)) {
                std::fprintf(stderr, "varnel-sim: --break-on %s: %s\n", shown_path(argv[i]).c_str(),
                             error.c_str());
                return 2;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            // Reached only after the known options, so a scenario whose name starts with a dash
            // has to be given with a folder, as in ./-a.scn.
            std::fprintf(stderr, "varnel-sim: unknown option %s for --live (see --live --help)\n",
                         shown_path(arg).c_str());
            return 2;
        } else if (first.empty()) {
            first = arg;
        } else {
            std::fprintf(stderr, "varnel-sim: --live plays one scenario file first, not two\n");
            return 2;
        }
    }
    if (options.plugin_path.empty()) {
        options.plugin_path = default_plugin_path();
    }
    std::error_code ec;
    // With an error code these calls report failure without throwing. If no absolute path can be
    // made the result is empty, and the file test below refuses it.
    options.plugin_path = std::filesystem::absolute(options.plugin_path, ec).string();
    if (!std::filesystem::is_regular_file(options.plugin_path, ec)) {
        std::fprintf(stderr, "varnel-sim: no plugin library at %s\n",
                     shown_path(options.plugin_path).c_str());
        return 2;
    }
    if (!first.empty()) {
        std::vector<std::string> errors;
        // Parsing is tried only when the file could be read. The text is kept beside the parsed
        // scenario, as the session is given both.
        if (!read_scenario_file(first, options.first_text, errors) ||
            !parse_scenario_text(options.first_text, first, options.first, errors)) {
            for (const std::string& error : errors) {
                std::fprintf(stderr, "%s\n", error.c_str());
            }
            return 2;
        }
    }

    // The folder is made and cleared only once everything else holds: a
    // first file with a typo or a port in use leaves it as it was.
    const std::filesystem::path live_dir =
        options.out_dir.empty() ? std::filesystem::path{}
                                : std::filesystem::absolute(options.out_dir, ec) / "live";
    // Empty means no --out: then neither this check nor the preparation further down is done.
    if (!live_dir.empty()) {
        if (const std::string problem = run_folder_problem(live_dir); !problem.empty()) {
            std::fprintf(stderr, "varnel-sim: %s\n", problem.c_str());
            return 2;
        }
    }
    LiveShared shared;
    std::string error;
    LiveServer* server = start_live_server(shared, port, error);
    if (server == nullptr) {
        std::fprintf(stderr, "varnel-sim: %s\n", error.c_str());
        return 2;
    }
    // The session clears DIR/live of its files at each run: only a folder a
    // run made, held for the whole session. Its marker names the pictures
    // the first file takes, so that a later run may clear them too.
    FileLock live_lock;
    if (!live_dir.empty()) {
        // Made absolute by way of live_dir: with --out runs in /home/a, live_dir is
        // /home/a/runs/live and this becomes /home/a/runs.
        options.out_dir = live_dir.parent_path().string();
        if (!prepare_run_folder(live_dir, run_file_names(options.first), live_lock, error)) {
            std::fprintf(stderr, "varnel-sim: %s\n", error.c_str());
            // The server already runs here and was given shared, which is destroyed on return.
            stop_live_server(server);
            return 2;
        }
    }
    // Asked back from the server because --port 0 lets it take any free port; the address printed
    // must hold the real one.
    port = live_server_port(server);
    std::printf("Live session: open http://127.0.0.1:%d/ in a browser", port);
    if (live_server_ipv6(server)) {
        std::printf(" (or http://[::1]:%d/)", port);
    }
    std::printf("\n  plugin: %s (rebuilds are loaded as they land)\n",
                shown_path(options.plugin_path).c_str());
    if (!first.empty()) {
        std::printf("  first: %s, then the keyboard\n", shown_path(first).c_str());
    }
    if (!options.out_dir.empty()) {
        std::printf("  files: %s/live/, recordings: %s/live-*.scn\n",
                    shown_path(options.out_dir).c_str(), shown_path(options.out_dir).c_str());
    }
    std::printf("  Ctrl+C ends the session.\n");
    // Output to a pipe or a file is buffered, so without this the address could stay unseen while
    // the session runs.
    std::fflush(stdout);

    catch_write_signals();
    // The session always answers (its game plays in a process of its own),
    // so every stop signal is caught.
    catch_stop_signals(true);
    const int status = run_live_session(options, shared);
    // Stopped after the session has ended but before shared and the folder's lock go out of scope;
    // the status is held meanwhile.
    stop_live_server(server);
    return status;
}
