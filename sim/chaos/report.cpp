/*
 * Prints chaos results as text: one line for a finished session, and a summary that first adds up
 * all the reports and then writes totals, tables and the kept violations. Both functions only read
 * the reports and write to the given stream, without flushing it. The tables of rules and log
 * texts are gathered in sorted maps, so their rows come out in the same order whatever order the
 * sessions met them in.
 */
#include "chaos/report.h"

#include <cinttypes>
#include <map>
#include <string>

void print_session_line(std::FILE* out, const SessionReport& r) {
    // The PRIu64 and PRIx64 macros fit the conversions to std::uint64_t, whose underlying type
    // differs between platforms. A changed column needs its argument moved as well, since the two
    // lists are matched by position alone. The digest is padded to 16 hex digits, so equal runs
    // can be compared as text.
    std::fprintf(out,
                 "seed %" PRIu64 ": %.2f h from tick %u, %" PRIu64 " frames, %" PRIu64
                 " native calls, %" PRIu64 " shifts, %" PRIu64 " offers, %" PRIu64
                 " callouts, %" PRIu64 " death resets, %" PRIu64
                 " violations, probe %s, digest %016" PRIx64 ", %.1f s\n",
                 r.seed, r.hours, r.start_tick, r.frames, r.native_calls, r.shifts, r.offers,
                 r.callouts, r.death_resets, r.violation_count,
                 r.interrupted    ? "not run (stopped)"
                 : r.probe_passed ? "ok"
                                  : "FAILED",
                 r.digest, r.wall_seconds);
}

void print_summary(std::FILE* out, const std::vector<SessionReport>& reports) {
    double hours = 0.0;
    double wall = 0.0;
    std::uint64_t frames = 0;
    std::uint64_t calls = 0;
    std::uint64_t violations = 0;
    std::uint64_t most_calls = 0;
    std::uint64_t probes = 0;
    FaultCounts faults{};
    Tally tally;
    std::map<std::string, std::uint64_t> rules;
    std::map<std::string, std::uint64_t> log;
    for (const SessionReport& r : reports) {
        hours += r.hours;
        wall += r.wall_seconds;
        frames += r.frames;
        calls += r.native_calls;
        violations += r.violation_count;
        // A maximum, not a sum: the figure is set beside the watchdog's limit, which applies to a
        // single stretch between two waits.
        most_calls = std::max(most_calls, r.most_calls_between_waits);
        probes += r.probe_passed ? 1 : 0;
        // Faults are matched by index, and the same index is cast back to Fault for its name when
        // the table is printed.
        for (std::size_t f = 0; f < faults.size(); ++f) {
            faults[f] += r.faults[f];
        }
        tally.add(r.tally);
        for (const auto& [rule, count] : r.violations_by_rule) {
            rules[rule] += count;
        }
        for (const auto& [text, count] : r.log_counts) {
            log[text] += count;
        }
    }
    std::fprintf(out,
                 "\n== %zu sessions, %.2f simulated hours, %" PRIu64 " frames, %" PRIu64
                 " native calls, %.1f s wall\n",
                 reports.size(), hours, frames, calls, wall);
    std::fprintf(out, "end probes passed: %" PRIu64 " of %zu\n", probes, reports.size());
    std::fprintf(out, "most host calls between two waits: %" PRIu64 " (watchdog at %" PRIu64 ")\n",
                 most_calls, watchdog_limit);

    std::fprintf(out, "\nfaults injected, by kind:\n");
    for (std::size_t f = 0; f < faults.size(); ++f) {
        std::fprintf(out, "  %-28s %10" PRIu64 "\n", fault_name(static_cast<Fault>(f)), faults[f]);
    }
    std::fprintf(out, "\nlog texts written:\n");
    for (const auto& [text, count] : log) {
        std::fprintf(out, "  %-12s %10" PRIu64 "\n", text.c_str(), count);
    }

    std::fprintf(out,
                 "\nwhat the plugin made, and where it went (per simulated hour in brackets):\n");
    for (std::size_t k = 0; k < tally.counts.size(); ++k) {
        // The number made is not stored; it is the sum over the outcomes, so the outcome rows
        // printed below add up to it.
        std::uint64_t made = 0;
        for (std::uint64_t count : tally.counts[k]) {
            made += count;
        }
        // Hours are 0 when a stop signal came before the first session and reports is empty; the
        // rate then prints as 0.0. Otherwise 30 made in 12 hours print as 2.5/h.
        std::fprintf(out, "  %-16s made %8" PRIu64 " (%.1f/h)\n",
                     made_kind_name(static_cast<MadeKind>(k)), made,
                     hours > 0 ? static_cast<double>(made) / hours : 0.0);
        for (std::size_t o = 0; o < tally.counts[k].size(); ++o) {
            // Outcomes that did not occur are left out, while a kind with nothing made still gets
            // its row.
            if (tally.counts[k][o] != 0) {
                std::fprintf(out, "      %-56s %8" PRIu64 " (%.2f/h)\n",
                             outcome_name(static_cast<Outcome>(o)), tally.counts[k][o],
                             static_cast<double>(tally.counts[k][o]) / hours);
            }
        }
    }
    std::fprintf(out, "  models requested %" PRIu64 ", released %" PRIu64 "\n",
                 tally.models_requested, tally.models_released);

    std::fprintf(out, "\ninvariant violations: %" PRIu64 "\n", violations);
    for (const auto& [rule, count] : rules) {
        std::fprintf(out, "  %-40s %10" PRIu64 "\n", rule.c_str(), count);
    }
    for (const SessionReport& r : reports) {
        // These are the violations each session kept in full, so there can be fewer of them than
        // the total above says.
        for (const Violation& v : r.violations) {
            std::fprintf(out, "\n-- seed %" PRIu64 ", frame %" PRIu64 ", tick %u: %s: %s\n", r.seed,
                         v.frame, v.tick, v.rule.c_str(), v.detail.c_str());
            for (const std::string& line : v.trace_tail) {
                std::fprintf(out, "   %s\n", line.c_str());
            }
        }
    }
}
