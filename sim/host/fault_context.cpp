/*
 * Appends to a fault report what the active host was doing: its frame and time, the script whose
 * turn it was, the native in progress or last returned, and the latest traced calls. It only reads
 * the host's state, and adds nothing when no host is active.
 */
#include "host/fault_context.h"

#include "host/host.h"
#include "platform/fault_report.h"

#include <cstdio>

namespace {

std::string game_time(std::uint32_t ms) {
    char text[32];
    // Minutes do not roll over into hours: 83456 ms gives 1:23.456, and 3600000 ms gives
    // 60:00.000.
    std::snprintf(text, sizeof text, "%u:%02u.%03u", ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

} // namespace

void describe_active_host(std::string& context) {
    const Host* host = active_host;
    if (host == nullptr) {
        return;
    }
    char line[160];
    std::snprintf(line, sizeof line, "frame %llu, game time %s (tick %u)\n",
                  static_cast<unsigned long long>(host->frame),
                  game_time(host->now - host->start_tick).c_str(),
                  static_cast<unsigned>(host->now));
    context += line;
    // A negative index means no script has its turn, so it must be ruled out before the cast to an
    // unsigned index.
    if (host->current_script >= 0) {
        const ScriptSlot& slot = host->scripts[static_cast<std::size_t>(host->current_script)];
        context += std::string("script: ") + script_name(host->current_script) +
                   ", registered as " + code_name_at(reinterpret_cast<const void*>(slot.entry)) +
                   "\n";
    } else {
        context += "script: none (between the scripts' turns)\n";
    }
    const TraceEntries& entries = host->trace.entries;
    // The most current state wins: a native still running, then a call opened but not made, then
    // the last traced one.
    if (host->native_running != nullptr) {
        context += std::string("native being called: ") + host->native_running->name + "\n";
    } else if (host->call_open) {
        std::snprintf(line, sizeof line, "native being pushed: 0x%016llX (not yet called)\n",
                      static_cast<unsigned long long>(host->call_hash));
        context += line;
    } else if (!entries.empty()) {
        context +=
            "last native that returned: " + readable_trace_call(host->trace, entries.back()) + "\n";
    }
    // Capped at the number of entries, so the loop's start cannot drop below 0; the calls print
    // oldest first.
    const std::size_t shown =
        entries.size() < fault_context_calls ? entries.size() : fault_context_calls;
    if (shown > 0) {
        context += "last " + std::to_string(shown) + " native calls:\n";
        for (std::size_t i = entries.size() - shown; i < entries.size(); ++i) {
            // As the live page lists them: trace.txt keeps the raw slots.
            context += "  " + std::to_string(entries[i].frame) + " " +
                       std::to_string(entries[i].tick) + " " +
                       readable_trace_call(host->trace, entries[i]) + "\n";
        }
    }
}
