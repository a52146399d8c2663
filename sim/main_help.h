// varnel-sim's --help: what it does, its exit statuses, limits and options.
#pragma once

// The largest --trace-limit: a few runs of it still fit on any disk.
inline constexpr unsigned max_trace_limit_mib = 4096;

void print_help();
