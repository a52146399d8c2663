#include "scenario/game_run.h"

#include "platform/fault_report.h"
#include "platform/files.h"
#include "platform/game_process.h"
#include "platform/wire.h"
#include "scenario/run_output.h"
#include "sim.h"

#include <string>

namespace {

// What a game process sends its parent: one table, read and written here.
enum class GameMessage : std::uint8_t {
    result = 1, // the run's result, once it has ended
    fault = 2,  // a fault report, in place of the result
};

std::string encode(const RunResult& result) {
    WireWriter out;
    out.u64(result.passed ? 1 : 0);
    out.u64(static_cast<std::uint64_t>(result.expectations_held));
    out.u64(result.failures.size());
    for (const std::string& failure : result.failures) {
        out.text(failure);
    }
    out.u64(result.frames);
    out.u64(result.game_ms);
    out.u64(static_cast<std::uint64_t>(result.ended));
    out.text(result.stopped_at);
    out.text(result.unwritten);
    return out.bytes;
}

bool decode(std::string_view bytes, RunResult& result) {
    WireReader in{bytes};
    result.passed = in.u64() != 0;
    result.expectations_held = static_cast<int>(in.u64());
    const std::uint64_t failures = in.u64();
    for (std::uint64_t i = 0; i < failures && in.ok(); ++i) {
        result.failures.push_back(in.text());
    }
    result.frames = in.u64();
    result.game_ms = static_cast<std::uint32_t>(in.u64());
    const std::uint64_t ended = in.u64();
    result.ended = ended <= static_cast<std::uint64_t>(RunEnd::faulted) ? static_cast<RunEnd>(ended)
                                                                        : RunEnd::completed;
    result.stopped_at = in.text();
    result.unwritten = in.text();
    return in.ok();
}

std::string encode(const FaultReport& report) {
    WireWriter out;
    out.text(report.what);
    out.text(report.context);
    out.text(report.backtrace);
    return out.bytes;
}

bool decode(std::string_view bytes, FaultReport& report) {
    WireReader in{bytes};
    report.what = in.text();
    report.context = in.text();
    report.backtrace = in.text();
    return in.ok();
}

std::string report_text(const FaultReport& report) {
    std::string text = "FAULT: " + report.what + "\n" + report.context;
    if (!report.backtrace.empty()) {
        text += "backtrace:\n" + report.backtrace;
    }
    return text;
}

// The game process's side: the run, with every fault turned into a report.
int play_in_child(int to_parent, const Scenario& scenario, const RunOptions& options,
                  std::ostream& timeline, std::uint32_t watchdog_ms) {
    FaultHandling handling;
    handling.describe = describe_active_session;
    handling.send = [to_parent](const FaultReport& report) {
        game_process_send(to_parent, static_cast<std::uint8_t>(GameMessage::fault), encode(report));
    };
    handling.watchdog_what = "hang: a script did not yield within the watchdog's " +
                             format_duration(watchdog_ms) + " of wall time";
    fault_handling_install(std::move(handling));
    const RunResult result = run_scenario(scenario, options, timeline);
    timeline.flush();
    return game_process_send(to_parent, static_cast<std::uint8_t>(GameMessage::result),
                             encode(result))
               ? 0
               : 1;
}

// What the parent can still tell when the game process ended without a word.
std::string silent_end(const GameProcessEnd& end, std::uint32_t watchdog_ms) {
    std::string what;
    if (end.hung) {
        what = "hang: a script did not yield within the watchdog's " +
               format_duration(watchdog_ms) + " of wall time, and the game process was killed";
    } else if (end.signal != 0) {
        what = std::string("the game process ended by signal ") + std::to_string(end.signal) +
               " (" + end.signal_text + ") and sent no report";
    } else {
        what = "the game process ended with status " + std::to_string(end.exit_status) +
               " and sent no result";
    }
    return "FAULT: " + what + "\nframe " + std::to_string(end.frame) +
           " (the newest script turn)\n";
}

} // namespace

RunResult run_scenario_in_game_process(const Scenario& scenario, const RunOptions& options,
                                       std::ostream& timeline, std::uint32_t watchdog_ms) {
    RunResult result;
    // The scratch folder is the parent's, so that it goes whatever ends the child.
    RunOptions child_options = options;
    if (options.out_dir.empty()) {
        child_options.scratch_dir = make_temp_dir("varnel-sim");
        if (child_options.scratch_dir.empty()) {
            result.failures.push_back(scenario.path + ": " + temp_dir_problem());
            return result;
        }
    }
    GameProcess process;
    std::string error;
    const bool started = game_process_start(
        process,
        [&](int to_parent) {
            return play_in_child(to_parent, scenario, child_options, timeline, watchdog_ms);
        },
        error);
    if (!started) {
        remove_dir_tree(child_options.scratch_dir);
        result.failures.push_back(error);
        return result;
    }
    const GameProcessEnd end = game_process_wait(process, watchdog_ms, options.stop_requested);
    if (!child_options.scratch_dir.empty()) {
        remove_dir_tree(child_options.scratch_dir);
    }
    std::string_view received = end.received;
    std::uint8_t kind = 0;
    std::string_view payload;
    bool have_result = false;
    FaultReport report;
    bool have_report = false;
    while (game_process_next_message(received, kind, payload)) {
        if (kind == static_cast<std::uint8_t>(GameMessage::result)) {
            have_result = decode(payload, result);
        } else if (kind == static_cast<std::uint8_t>(GameMessage::fault)) {
            have_report = decode(payload, report);
        }
    }
    if (have_result) {
        return result;
    }
    result = RunResult{};
    result.frames = end.frame;
    result.game_ms = end.game_ms;
    // Stopped on request without a word: it was spinning, or the signal
    // reached it twice (a terminal's and ours).
    if (end.stopped) {
        result.ended = RunEnd::interrupted;
        result.stopped_at =
            "frame " + std::to_string(end.frame) + ", in a script that did not stop";
        return result;
    }
    result.ended = RunEnd::faulted;
    result.fault = have_report ? report_text(report) : silent_end(end, watchdog_ms);
    result.failures.push_back(result.fault.substr(0, result.fault.find('\n')));
    return result;
}
