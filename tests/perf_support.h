// Helpers for the per-frame cost tests: drive the plugin to a situation as a
// player would, then take one frame apart by what crossed the host interface.
#pragma once

#include "driving.h"
#include "game/plugin_facts.h"
#include "game/world.h"
#include "sim.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace perf_test {

// Calls into the host during one frame, by kind.
struct FrameCalls {
    std::uint64_t init = 0;
    std::uint64_t push = 0;
    std::uint64_t call = 0;
    std::uint64_t wait = 0;
    constexpr std::uint64_t total() const { return init + push + call + wait; }
    bool operator==(const FrameCalls&) const = default;
};

inline FrameCalls counted(const HostCounters& c) {
    return {c.native_init, c.native_push, c.native_call, c.script_wait};
}

constexpr FrameCalls operator-(const FrameCalls& a, const FrameCalls& b) {
    return {a.init - b.init, a.push - b.push, a.call - b.call, a.wait - b.wait};
}

inline void PrintTo(const FrameCalls& c, std::ostream* out) {
    *out << "{init " << c.init << ", push " << c.push << ", call " << c.call << ", wait " << c.wait
         << " = " << c.total() << "}";
}

constexpr FrameCalls operator+(const FrameCalls& a, const FrameCalls& b) {
    return {a.init + b.init, a.push + b.push, a.call + b.call, a.wait + b.wait};
}

// Runs one frame and returns the calls made during it; `ok` turns false if
// the run failed.
inline FrameCalls step_counted(Sim& sim, bool& ok) {
    const FrameCalls before = counted(sim.counters());
    ok = sim.step() && ok;
    return counted(sim.counters()) - before;
}

// True when the script's wake time comes with the next frame.
inline bool wakes_next_frame(const Sim& sim, int script) {
    const std::uint32_t next = sim.now() + sim.frame_ms();
    return static_cast<std::int32_t>(next -
                                     sim.script(static_cast<std::size_t>(script)).wake_tick) >= 0;
}

// Runs frames until the next frame is one the callout script sleeps through:
// it wakes every 500 ms, and most frames are without it.
inline bool run_until_callout_sleeps(Sim& sim) {
    while (wakes_next_frame(sim, script_callout)) {
        if (!sim.step()) {
            return false;
        }
    }
    return true;
}

// Runs frames until the next frame is one the callout script runs in.
inline bool run_until_callout_runs(Sim& sim) {
    while (!wakes_next_frame(sim, script_callout)) {
        if (!sim.step()) {
            return false;
        }
    }
    return true;
}

// F8 off duty, then the officer menu open and drawn.
inline bool open_officer_menu(Sim& sim) {
    return tap_key(sim, vk_f8) && run_until_drawn(sim, "Select Officer");
}

// On duty and available, and the first callout offer on screen a minute later.
inline bool open_callout_offer(Sim& sim) {
    return go_on_duty(sim) && tap_command(sim, vk_f8) && run_until_drawn(sim, "Accept", 65000);
}

// The offer accepted and the callout's driver watched every 500 ms.
inline bool watch_callout(Sim& sim) {
    return open_callout_offer(sim) && press_menu_key(sim, vk_space) && sim.run_ms(2000);
}

// The number of calls of the named native in the trace from entry `from` on.
inline std::size_t calls_of(const Sim& sim, const char* name, std::size_t from) {
    std::size_t count = 0;
    const auto& entries = sim.trace().entries;
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (std::strcmp(entries[i].native->name, name) == 0) {
            ++count;
        }
    }
    return count;
}

} // namespace perf_test
