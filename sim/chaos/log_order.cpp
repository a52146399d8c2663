/*
 * Cuts the growing log into known texts after a frame and checks that their order makes sense.
 * check_log matches the unread bytes against log_text_rows and passes each text found to
 * on_log_text, which counts it and asks misplaced for a verdict. Header and KP codes are judged by
 * their place in the file or the duty state; the rest go through a small state machine held in
 * LogOrder. The state moves on even after a misplaced text, so checking resumes from what was
 * really written.
 */
#include "chaos/log_order.h"

#include "platform/growing_file.h"

#include <cstdio>
#include <cstring>

namespace {

// Makes raw log bytes readable in a violation's detail: a line end shows as \r\n in letters, and a
// tab becomes a question mark.
std::string printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Without the cast to unsigned, a byte such as 0xE9 would be negative where char is
            // signed and would land here too.
            out += '?';
        } else {
            out += c;
        }
    }
    return out;
}

// The callout texts: one offer at a time, each in the order the offer and
// the scenario write them. Why the text can't come now, or nullptr.
const char* misplaced_callout_text(LogOrder& log, LogText text) {
    // Used up by the first callout text after the gap. If a YES was lost while the log was
    // blocked, the state still says offered, and the c1_0010 that follows would be reported
    // wrongly.
    if (log.gap) {
        log.callout = CalloutLog::unknown;
        log.gap = false;
    }
    // Copied because the cases below overwrite log.callout.
    const CalloutLog state = log.callout;
    const bool unknown = state == CalloutLog::unknown;
    const char* why = nullptr;
    switch (text) {
    case LogText::generating:
        if (!unknown && state != CalloutLog::idle) {
            why = "a new offer before the last one ended";
        }
        log.callout = CalloutLog::offered;
        break;
    case LogText::yes:
    case LogText::no:
        if (!unknown && state != CalloutLog::offered) {
            why = "an answer without an offer";
        }
        log.callout = text == LogText::yes ? CalloutLog::accepted : CalloutLog::idle;
        // Kept with an or, so a NO later in the same frame doesn't erase an earlier YES.
        log.yes_this_frame = log.yes_this_frame || text == LogText::yes;
        break;
    case LogText::c1_0010:
        if (!unknown && state != CalloutLog::accepted) {
            why = "a call area without an accepted offer";
        }
        log.callout = CalloutLog::area;
        log.area_this_frame = true;
        break;
    case LogText::c1_0020:
        if (!unknown && state != CalloutLog::area) {
            why = "a subject without a call area";
        }
        log.callout = CalloutLog::subject;
        break;
    case LogText::c1_0030:
        // The end may follow the area directly, without a subject in between.
        if (!unknown && state != CalloutLog::area && state != CalloutLog::subject) {
            why = "a callout's end without its start";
        }
        log.callout = CalloutLog::idle;
        break;
    default:
        break;
    }
    return why;
}

// The header texts come first; KP0010 is written only off duty, the other
// KP codes only on duty. Why the text can't come now, or nullptr.
const char* misplaced(LogOrder& log, LogText text, bool on_duty) {
    switch (text) {
    case LogText::header:
        // check_log raises texts_in_file after the text is judged, so the header must see 0 here
        // and the help text 1.
        return log.texts_in_file != 0 ? "a header text after the first line" : nullptr;
    case LogText::help:
        return log.texts_in_file != 1 ? "the help text not right after the header" : nullptr;
    case LogText::kp0010:
        return on_duty ? "the duty start's code while on duty" : nullptr;
    case LogText::kp0040:
    case LogText::kp0020:
    case LogText::kp0060:
    case LogText::kp0070:
    case LogText::kp0030:
    case LogText::kp0031:
    case LogText::kp0032:
        return on_duty ? nullptr : "an on-duty command's code while off duty";
    default:
        return misplaced_callout_text(log, text);
    }
}

void on_log_text(LogOrder& log, LogText text, bool on_duty, Violations& violations) {
    ++log.texts_seen;
    ++log.counts[log_text_name(text)];
    if (const char* why = misplaced(log, text, on_duty)) {
        char detail[160];
        std::snprintf(detail, sizeof detail, "%s: %s", log_text_name(text), why);
        violate(violations, "log order", detail);
    }
}

} // namespace

void set_log_blocked(LogOrder& log, bool blocked) {
    if (blocked) {
        // Unblocking leaves this set, since the loss matters when the next callout text is read.
        log.gap = true;
    }
    log.blocked = blocked;
}

void check_log(LogOrder& log, bool on_duty, Violations& violations) {
    if (!log.blocked) {
        // A restarted file is parsed from its first byte and needs its header again. The callout
        // state is kept, as a callout can run on across the restart.
        if (read_growing_file(log.path, log.bytes) == FileGrowth::restarted) {
            log.parsed = 0;
            log.texts_in_file = 0;
        }
        while (log.parsed < log.bytes.size()) {
            bool matched = false;
            for (std::size_t n = 0; n < std::size(log_text_rows); ++n) {
                const char* text = log_text_rows[n].bytes;
                const std::size_t length = std::strlen(text);
                // The first matching row wins, so a text that begins another must stand after it
                // in the table. Rows must also follow the order of LogText, because the index is
                // cast to it.
                if (log.bytes.compare(log.parsed, length, text) == 0) {
                    log.parsed += length;
                    on_log_text(log, static_cast<LogText>(n), on_duty, violations);
                    ++log.texts_in_file;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                violate(violations, "unknown log text",
                        "\"" + printable(log.bytes.substr(log.parsed, 60)) + "\"");
                // Gives up on the rest of what was read, so one bad stretch gives one report;
                // bytes added later are parsed from here.
                log.parsed = log.bytes.size();
            }
        }
    }
    // Both flags cover one frame: a YES read in this frame needs its c1_0010 in the same read, and
    // one that comes a frame later is too late.
    if (log.yes_this_frame && !log.area_this_frame) {
        violate(violations, "log order",
                "YES: the accepted callout did not choose its area at once");
    }
    log.yes_this_frame = false;
    log.area_this_frame = false;
}
