// KORVAN.log as it grows: every byte must parse into the system's own texts,
// in orders the plugin can produce. Texts lost while the log could not be
// written leave the callout's order unknown until the next text that fits.
#pragma once

#include "chaos/system_texts.h"
#include "chaos/violations.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

enum class CalloutLog { idle, offered, accepted, area, subject, unknown };

struct LogOrder {
    std::string path;
    std::string bytes; // the file as last read
    std::size_t parsed = 0;
    std::size_t texts_in_file = 0;
    bool blocked = false;
    bool gap = false; // texts may have been lost since the last one read
    CalloutLog callout = CalloutLog::idle;
    bool yes_this_frame = false;
    bool area_this_frame = false;

    std::uint64_t texts_seen = 0;
    std::map<std::string, std::uint64_t> counts; // by the text's name
};

// The chaos tells when the file can't be written (a folder stands in its place).
void set_log_blocked(LogOrder& log, bool blocked);
// After a frame: reads what the log gained and checks it; on_duty is whether
// the plugin was on duty in this frame.
void check_log(LogOrder& log, bool on_duty, Violations& violations);
