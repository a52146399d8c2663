// Shared by the callout tests: the harness plugin, its control keys, and ways
// to watch the offer, the log and the callout script's calls.
#pragma once

#include "callout_harness_keys.h"
#include "driving.h"
#include "game/plugin_facts.h"
#include "game/world.h"
#include "sim.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace callout_test {

const std::string offer_title = "Respond to Suspicous Persons";
const std::string generating = log_text_generating;
const std::string yes = log_text_yes;
const std::string no = log_text_no;
const std::string c1_0010 = log_text_c1_0010;
const std::string c1_0020 = log_text_c1_0020;
const std::string c1_0030 = log_text_c1_0030;

inline SimOptions harness_options() {
    SimOptions options;
    options.plugin_path = CALLOUT_HARNESS_PATH;
    return options;
}

inline bool offer_drawn(const FrameDrawing& frame) {
    for (const TextCommand& text : frame.texts) {
        if (text.text == offer_title) {
            return true;
        }
    }
    return false;
}

inline bool offer_showing(Sim& sim) { return offer_drawn(sim.world().screen.current); }

// The text drawn last in the frame: in a menu, the highlighted item.
inline std::string last_text(Sim& sim) {
    const auto& texts = sim.world().screen.current.texts;
    return texts.empty() ? std::string() : texts.back().text;
}

inline std::size_t count_of(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

inline bool log_has(Sim& sim, const std::string& text, std::size_t times = 1) {
    return count_of(sim.log(), text) >= times;
}

// The callout script's calls from entry `from` on.
inline std::vector<const TraceEntry*> callout_calls(Sim& sim, std::size_t from = 0) {
    std::vector<const TraceEntry*> calls;
    const auto& entries = sim.trace().entries;
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (entries[i].script == script_callout) {
            calls.push_back(&entries[i]);
        }
    }
    return calls;
}

inline std::vector<std::string> names_of(const std::vector<const TraceEntry*>& calls) {
    std::vector<std::string> names;
    for (const TraceEntry* call : calls) {
        names.emplace_back(call->native->name);
    }
    return names;
}

} // namespace callout_test
