// The figures of one or more chaos sessions, as people read them.
#pragma once

#include "chaos/session.h"

#include <cstdio>
#include <vector>

void print_session_line(std::FILE* out, const SessionReport& report);
// Totals over every session: faults by kind, violations by rule with the
// first few in full, and the tally of what the plugin made, per hour.
void print_summary(std::FILE* out, const std::vector<SessionReport>& reports);
