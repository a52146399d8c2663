/*
 * Plays one chaos session in a child game process and brings its report back to the parent as
 * bytes. The child registers how its faults are told, plays, adds a violation if leaks are found,
 * and sends the encoded report. Once the wait returns, the parent goes through the messages: a
 * report that decodes is returned as it stands, a requested stop marks the session interrupted,
 * and any other end becomes one plugin-fault violation. encode and decode share a single field
 * order and must change together.
 */
#include "chaos/session_process.h"

#include "platform/fault_report.h"
#include "platform/files.h"
#include "platform/game_process.h"
#include "platform/wire.h"
#include "sim.h"

#include <bit>
#include <string>

namespace {

// What a chaos game process sends its parent: one table, read and written here.
enum class ChaosMessage : std::uint8_t {
    report = 1, // the session's report, once it has ended
    fault = 2,  // a fault report, in place of it
};

// The size goes ahead of the pairs, which tells get_counts where this map ends and the next field
// begins.
void put_counts(WireWriter& out, const std::map<std::string, std::uint64_t>& counts) {
    out.u64(counts.size());
    for (const auto& [name, count] : counts) {
        out.text(name);
        out.u64(count);
    }
}

std::map<std::string, std::uint64_t> get_counts(WireReader& in) {
    std::map<std::string, std::uint64_t> counts;
    const std::uint64_t size = in.u64();
    // The ok test ends the loop at a failed read instead of running on to whatever size the
    // message gave.
    for (std::uint64_t i = 0; i < size && in.ok(); ++i) {
        std::string name = in.text();
        counts[name] = in.u64();
    }
    return counts;
}

// The bytes carry no field names, so decode has to read in exactly this order. Doubles travel as
// their bit patterns and come back exact.
std::string encode(const SessionReport& r) {
    WireWriter out;
    for (const std::uint64_t value :
         {r.seed, std::uint64_t{r.start_tick}, r.frames, std::bit_cast<std::uint64_t>(r.hours),
          std::bit_cast<std::uint64_t>(r.wall_seconds), r.violation_count, r.shifts, r.offers,
          r.callouts, r.death_resets, r.native_calls, r.most_calls_between_waits, r.digest,
          std::uint64_t{r.probe_passed}, std::uint64_t{r.interrupted}}) {
        out.u64(value);
    }
    // Fault and tally counts go without a length, since both sides walk the same arrays; the
    // violations and their trace lines vary in number and are preceded by theirs.
    for (const std::uint64_t count : r.faults) {
        out.u64(count);
    }
    for (const auto& kind : r.tally.counts) {
        for (const std::uint64_t count : kind) {
            out.u64(count);
        }
    }
    out.u64(r.tally.models_requested);
    out.u64(r.tally.models_released);
    out.u64(r.violations.size());
    for (const Violation& v : r.violations) {
        out.text(v.rule);
        out.text(v.detail);
        out.u64(v.frame);
        out.u64(v.tick);
        out.u64(v.trace_tail.size());
        for (const std::string& line : v.trace_tail) {
            out.text(line);
        }
    }
    put_counts(out, r.violations_by_rule);
    put_counts(out, r.log_counts);
    return out.bytes;
}

bool decode(std::string_view bytes, SessionReport& r) {
    WireReader in{bytes};
    r.seed = in.u64();
    // Numbers travel as 64 bits, so a tick is narrowed back to its 32 here.
    r.start_tick = static_cast<std::uint32_t>(in.u64());
    r.frames = in.u64();
    r.hours = std::bit_cast<double>(in.u64());
    r.wall_seconds = std::bit_cast<double>(in.u64());
    for (std::uint64_t* value :
         {&r.violation_count, &r.shifts, &r.offers, &r.callouts, &r.death_resets, &r.native_calls,
          &r.most_calls_between_waits, &r.digest}) {
        *value = in.u64();
    }
    r.probe_passed = in.u64() != 0;
    r.interrupted = in.u64() != 0;
    for (std::uint64_t& count : r.faults) {
        count = in.u64();
    }
    for (auto& kind : r.tally.counts) {
        for (std::uint64_t& count : kind) {
            count = in.u64();
        }
    }
    r.tally.models_requested = in.u64();
    r.tally.models_released = in.u64();
    const std::uint64_t violations = in.u64();
    for (std::uint64_t i = 0; i < violations && in.ok(); ++i) {
        Violation v;
        v.rule = in.text();
        v.detail = in.text();
        v.frame = in.u64();
        v.tick = static_cast<std::uint32_t>(in.u64());
        const std::uint64_t lines = in.u64();
        for (std::uint64_t j = 0; j < lines && in.ok(); ++j) {
            v.trace_tail.push_back(in.text());
        }
        r.violations.push_back(std::move(v));
    }
    r.violations_by_rule = get_counts(in);
    r.log_counts = get_counts(in);
    return in.ok();
}

// With chaos_watchdog_ms at 5000 this ends in "within 5s of wall time". The child registers it for
// its fault reports and the parent uses it for a silent end, so both word a hang alike.
const std::string hang_text = "hang: a script did not yield within " +
                              std::to_string(chaos_watchdog_ms / 1000) + "s of wall time";

// Faults are routed to the parent before play starts, so that one during the session can be told.
// The result is 0 only if the report was sent.
int play_in_child(int to_parent, const SessionOptions& options) {
    send_faults_to_parent(to_parent, static_cast<std::uint8_t>(ChaosMessage::fault), hang_text);
    SessionReport report = run_chaos_session(options);
    if (leaks_found_now()) {
        // The list, the total and the count by rule are raised together, so that a leak shows in
        // all three.
        report.violations.push_back(
            {leak_rule, "LeakSanitizer found leaks (its report is above)", report.frames, 0, {}});
        ++report.violation_count;
        ++report.violations_by_rule[leak_rule];
    }
    return game_process_send(to_parent, static_cast<std::uint8_t>(ChaosMessage::report),
                             encode(report))
               ? 0
               : 1;
}

} // namespace

SessionReport run_chaos_session_in_game_process(const SessionOptions& options) {
    SessionReport report;
    report.seed = options.seed;
    report.hours = options.hours;
    // The game's folder is the parent's, so that it goes whatever ends the child.
    SessionOptions child_options = options;
    child_options.work_dir = make_temp_dir("varnel-chaos");
    if (child_options.work_dir.empty()) {
        report.environment_error = temp_dir_problem();
        return report;
    }
    // The destructor removes the folder on every return below. It holds a reference, so
    // child_options must be declared before it and outlive it.
    struct RemoveAfter {
        const std::string& dir;
        ~RemoveAfter() { remove_dir_tree(dir); }
    } remove_after{child_options.work_dir};
    GameProcess process;
    std::string error;
    std::string fault;
    if (game_process_start(
            process, [&](int to_parent) { return play_in_child(to_parent, child_options); },
            error)) {
        const auto stop = [&options]() -> const char* {
            return options.stop_requested && options.stop_requested() ? "SIGTERM" : nullptr;
        };
        const GameProcessEnd end = game_process_wait(process, chaos_watchdog_ms, stop);
        std::string_view received = end.received;
        std::uint8_t kind = 0;
        std::string_view payload;
        while (game_process_next_message(received, kind, payload)) {
            if (kind == static_cast<std::uint8_t>(ChaosMessage::report) &&
                decode(payload, report)) {
                return report;
            }
            if (kind == static_cast<std::uint8_t>(ChaosMessage::fault)) {
                fault = payload;
            }
        }
        // Tested ahead of the fault text, so that a session ended on request is not counted
        // against the plugin.
        if (end.stopped) {
            report.interrupted = true;
            return report;
        }
        // No fault message came, so the text is made from how the process ended.
        if (fault.empty()) {
            fault = silent_end_text(end, hang_text);
        }
        report.frames = end.frame;
    } else {
        // A process that could not start is the machine's trouble, so no violation is noted.
        report.environment_error = error;
        return report;
    }
    Violation violation;
    violation.rule = plugin_fault_rule;
    violation.detail = fault;
    violation.frame = report.frames;
    report.violations.push_back(violation);
    report.violation_count = 1;
    report.violations_by_rule[plugin_fault_rule] = 1;
    return report;
}
