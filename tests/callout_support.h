// Shared by the callout tests: the harness plugin, its control keys, and ways
// to watch the offer, the log and the callout script's calls.
#pragma once

#include "sim.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace callout_test {

constexpr int callout_script_index = 4;
constexpr int vk_on_duty_available = 0x79; // F10, read by the harness only
constexpr int vk_unavailable = 0x7A;       // F11, read by the harness only
constexpr int vk_space = 0x20;
constexpr int vk_back = 0x08;
constexpr int vk_numpad2 = 0x62;
constexpr int vk_numpad8 = 0x68;
// One menu input window is 150 ms, so 10 frames of 16 ms; a key held that
// long is seen by exactly one sample.
constexpr std::uint32_t one_window_ms = 160;

const std::string offer_title = "Respond to Suspicous Persons";
const std::string generating = "CALLOUT: CI0010 -> GENERATING\r\n";
const std::string yes = "CALLOUT: CI0010 -> CI0020 -> USER INPUT:YES\r\n";
const std::string no = "CALLOUT: CI0010 -> CI0020 -> USER INPUT:NO\r\n";
const std::string c1_0010 = "CALLOUT: C1_0010\r\n";
const std::string c1_0020 = "CALLOUT: C1_0020\r\n";
const std::string c1_0030 = "CALLOUT: C1_0030\r\n";

inline SimOptions harness_options() {
    SimOptions options;
    options.plugin_path = CALLOUT_HARNESS_PATH;
    return options;
}

// Holds the key for one frame: the harness reads it in that frame.
inline bool tap(Sim& sim, int virtual_key) {
    sim.set_key(virtual_key, true);
    const bool running = sim.step();
    sim.set_key(virtual_key, false);
    return running;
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

// Steps frame by frame until done() holds; false if it never did within ms.
inline bool run_until(Sim& sim, const std::function<bool()>& done, std::uint32_t ms) {
    const std::uint32_t start = sim.now();
    while (!done()) {
        if (sim.now() - start >= ms || !sim.step()) {
            return false;
        }
    }
    return true;
}

inline bool log_has(Sim& sim, const std::string& text, std::size_t times = 1) {
    return count_of(sim.log(), text) >= times;
}

// The callout script's calls from entry `from` on.
inline std::vector<const TraceEntry*> callout_calls(Sim& sim, std::size_t from = 0) {
    std::vector<const TraceEntry*> calls;
    const auto& entries = sim.host->trace.entries;
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (entries[i].script == callout_script_index) {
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

inline std::int32_t int_arg(const TraceEntry& entry, int n) {
    return static_cast<std::int32_t>(entry.args[n] & 0xFFFFFFFFu);
}

inline float float_arg(const TraceEntry& entry, int n) {
    const auto bits = static_cast<std::uint32_t>(entry.args[n]);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace callout_test
