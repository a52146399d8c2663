/*
 * Plays a scenario in a process of its own, so that a crash or a hang of the plugin ends that
 * process and still leaves the caller a result. The child sends one message, the encoded result or
 * a fault report, and the parent waits, decodes it and falls back on what it knows of the child's
 * end when no result came. The encoder and decoder must list the same fields in the same order.
 */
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

} // namespace

// The fault text is not sent: the parent fills it in itself when the child did not deliver a
// result.
std::string encode_run_result(const RunResult& result) {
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

// Adds to result.failures, so result should come in fresh. On false it may be partly filled and
// must not be used.
bool decode_run_result(std::string_view bytes, RunResult& result) {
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
    // Checked before the cast, so that no value outside the enum gets in. faulted is the upper
    // bound: an enumerator placed after it would arrive as completed until this test is changed.
    result.ended = ended <= static_cast<std::uint64_t>(RunEnd::faulted) ? static_cast<RunEnd>(ended)
                                                                        : RunEnd::completed;
    result.stopped_at = in.text();
    result.unwritten = in.text();
    return in.ok();
}

namespace {

// The game process's side: the run, with every fault turned into a report.
int play_in_child(int to_parent, const Scenario& scenario, const RunOptions& options,
                  std::ostream& timeline, std::uint32_t watchdog_ms) {
    // Comes before the run, so that a fault at any point of it is reported to the parent.
    send_faults_to_parent(to_parent, static_cast<std::uint8_t>(GameMessage::fault),
                          watchdog_hang_text(watchdog_ms));
    RunResult result = run_scenario(scenario, options, timeline);
    // Asked while the process can still send its result, so that a leak makes an otherwise passing
    // run fail.
    if (leaks_found_now()) {
        result.failures.push_back(scenario.path +
                                  ": LeakSanitizer found leaks in the game process (above)");
        result.passed = false;
    }
    // What is still buffered lives in this process alone and the parent cannot write it out, so it
    // is flushed before the result goes.
    timeline.flush();
    return game_process_send(to_parent, static_cast<std::uint8_t>(GameMessage::result),
                             encode_run_result(result))
               ? 0
               : 1;
}

} // namespace

// Given both to the child's fault reporting and to the parent's fallback, so a hang reads the same
// whichever side tells of it.
std::string watchdog_hang_text(std::uint32_t watchdog_ms) {
    return "hang: a script did not yield within the watchdog's " + format_duration(watchdog_ms) +
           " of wall time";
}

RunResult run_scenario_in_game_process(const Scenario& scenario, const RunOptions& options,
                                       std::ostream& timeline, std::uint32_t watchdog_ms) {
    RunResult result;
    // The scratch folder is the parent's, so that it goes whatever ends the child.
    RunOptions child_options = options;
    // Needed only when no output folder was asked for.
    if (options.out_dir.empty()) {
        child_options.scratch_dir = make_temp_dir("varnel-sim");
        if (child_options.scratch_dir.empty()) {
            result.failures.push_back(scenario.path + ": " + temp_dir_problem());
            return result;
        }
    }
    GameProcess process;
    std::string error;
    // The lambda runs in the child. Nothing it changes in memory reaches the parent, so the
    // outcome comes back only as a message through to_parent.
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
    // Waits until the child has ended, as it may use the folder up to then. The messages are
    // already held in end, so nothing below needs the files.
    if (!child_options.scratch_dir.empty()) {
        remove_dir_tree(child_options.scratch_dir);
    }
    std::string_view received = end.received;
    std::uint8_t kind = 0;
    std::string_view payload;
    bool have_result = false;
    std::string report;
    while (game_process_next_message(received, kind, payload)) {
        if (kind == static_cast<std::uint8_t>(GameMessage::result)) {
            have_result = decode_run_result(payload, result);
        } else if (kind == static_cast<std::uint8_t>(GameMessage::fault)) {
            report = payload;
        }
    }
    // A result that decoded in full is taken as it is, even if a fault report came too.
    if (have_result) {
        return result;
    }
    // Clears whatever a cut-off message left behind, then takes the progress that was recorded for
    // the child.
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
    result.fault =
        "FAULT: " +
        (!report.empty() ? report : silent_end_text(end, watchdog_hang_text(watchdog_ms)));
    // The list of failures gets the first line only, while result.fault keeps the whole report.
    // Without a newline find gives npos and substr returns the full text.
    result.failures.push_back(result.fault.substr(0, result.fault.find('\n')));
    return result;
}
