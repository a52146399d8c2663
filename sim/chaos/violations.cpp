/*
 * Counts each broken rule, and keeps the trace tail and details only until keep_violations is
 * reached.
 */
#include "chaos/violations.h"

#include "sim.h"

void violate(Violations& violations, const char* rule, const std::string& detail) {
    ++violations.count;
    ++violations.by_rule[rule];
    if (violations.kept.size() >= violations.options.keep_violations) {
        return;
    }
    Sim& sim = violations.sim;
    Violation violation;
    violation.rule = rule;
    violation.detail = detail;
    violation.frame = sim.frame();
    violation.tick = sim.now();
    const Trace& trace = sim.trace();
    const std::size_t tail = violations.options.trace_tail;
    // With 100 entries and a tail of 40 this starts at 60. With 40 or fewer it starts at 0, where
    // the unsigned subtraction could wrap.
    const std::size_t from = trace.entries.size() > tail ? trace.entries.size() - tail : 0;
    for (std::size_t i = from; i < trace.entries.size(); ++i) {
        violation.trace_tail.push_back(format_trace_entry(trace, trace.entries[i]));
    }
    violations.kept.push_back(std::move(violation));
}
