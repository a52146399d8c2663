// Helpers for the per-frame cost tests: drive the plugin to a situation as a
// player would, then take one frame apart by what crossed the host interface.
#pragma once

#include "sim.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace perf_test {

// Script indexes, in registration order.
constexpr int keybind = 3;
constexpr int callout = 4;

constexpr int vk_back = 0x08;
constexpr int vk_space = 0x20;
constexpr int vk_numpad2 = 0x62;
constexpr int vk_f5 = 0x74;
constexpr int vk_f6 = 0x75;
constexpr int vk_f7 = 0x76;
constexpr int vk_f8 = 0x77;
constexpr int vk_f9 = 0x78;
constexpr int vk_lshift = 0xA0;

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
    const FrameCalls before = counted(sim.host->counters);
    ok = sim.step() && ok;
    return counted(sim.host->counters) - before;
}

// True when the script's wake time comes with the next frame.
inline bool wakes_next_frame(const Sim& sim, int script) {
    const std::uint32_t next = sim.now() + sim.host->frame_ms;
    return static_cast<std::int32_t>(next - sim.host->scripts[script].wake_tick) >= 0;
}

// Runs frames until the next frame is one the callout script sleeps through:
// it wakes every 500 ms, and most frames are without it.
inline bool run_until_callout_sleeps(Sim& sim) {
    while (wakes_next_frame(sim, callout)) {
        if (!sim.step()) {
            return false;
        }
    }
    return true;
}

// Runs frames until the next frame is one the callout script runs in.
inline bool run_until_callout_runs(Sim& sim) {
    while (!wakes_next_frame(sim, callout)) {
        if (!sim.step()) {
            return false;
        }
    }
    return true;
}

inline bool drawn_now(const Sim& sim, const char* text) {
    for (const TextCommand& command : sim.host->world.screen.current.texts) {
        if (command.text == text) {
            return true;
        }
    }
    return false;
}

inline bool run_until_drawn(Sim& sim, const char* text, std::uint32_t limit_ms = 10000) {
    const std::uint32_t start = sim.now();
    while (sim.now() - start < limit_ms) {
        if (!sim.step()) {
            return false;
        }
        if (drawn_now(sim, text)) {
            return true;
        }
    }
    return false;
}

// A menu key held for one 150 ms input window, then time for the reaction.
inline bool press_menu_key(Sim& sim, int vk, std::uint32_t settle_ms = 300) {
    return sim.hold_key(vk, 150) && sim.run_ms(settle_ms);
}

// A command key held for one frame, then the 1000 ms command pause.
inline bool tap_command(Sim& sim, int vk) { return sim.hold_key(vk, 16) && sim.run_ms(1100); }

// F8 off duty, then the officer menu open and drawn.
inline bool open_officer_menu(Sim& sim) {
    return sim.hold_key(vk_f8, 16) && run_until_drawn(sim, "Select Officer");
}

// A shift with no partners and no patrol car, the player free to move again
// and the keybind script back to reading its keys every frame.
inline bool go_on_duty(Sim& sim) {
    return open_officer_menu(sim) && press_menu_key(sim, vk_back) &&
           run_until_drawn(sim, "Partners") && press_menu_key(sim, vk_back) &&
           run_until_drawn(sim, "Select Vehicle") && press_menu_key(sim, vk_back) &&
           sim.run_ms(2500);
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
    const auto& entries = sim.host->trace.entries;
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (std::strcmp(entries[i].native->name, name) == 0) {
            ++count;
        }
    }
    return count;
}

} // namespace perf_test
