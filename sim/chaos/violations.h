// What the chaos checks found: every broken rule counted, the first few kept
// with the frame, the tick and the trace lines that led to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Sim;

struct Violation {
    std::string rule;
    std::string detail;
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    std::vector<std::string> trace_tail;
};

struct MonitorOptions {
    // Violations kept in full (with their trace tail); all are counted.
    std::size_t keep_violations = 20;
    std::size_t trace_tail = 40;
};

struct Violations {
    Sim& sim;
    MonitorOptions options;
    std::vector<Violation> kept;
    std::uint64_t count = 0;
    std::map<std::string, std::uint64_t> by_rule;
};

void violate(Violations& violations, const char* rule, const std::string& detail);
