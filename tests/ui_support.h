// Running the screen-interface test plugin in the simulator, and reading what
// crossed the host interface: native calls per frame and script, sounds, menus.
#pragma once

#include "game/menu_view.h"
#include "game/plugin_facts.h"
#include "game/world.h"
#include "sim.h"
#include "ui_plugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Scripts of the test plugin, by registration index.
constexpr int ui_actions_script = 0;
constexpr int ui_watch_script = 1;
constexpr int ui_hud_script = 2;
constexpr int ui_menu_script = 3;

// The layout is tried on a canvas of the given size, which the game itself
// never answers (it always answers 1280x720), drawn on a display of the same
// size so that pixels read back one to one.
inline SimOptions ui_options(int canvas_w = 1920, int canvas_h = 1080,
                             std::uint32_t start_tick = 100000) {
    SimOptions options;
    options.plugin_path = UI_PLUGIN_PATH;
    options.canvas_w = options.screen_w = canvas_w;
    options.canvas_h = options.screen_h = canvas_h;
    options.start_tick = start_tick;
    return options;
}

// Loads the test plugin and hands it the setup before its first frame.
inline std::unique_ptr<Sim> start_ui(const UiPluginSetup& setup,
                                     SimOptions options = ui_options()) {
    auto sim = std::make_unique<Sim>(options);
    if (sim->ok()) {
        auto configure =
            reinterpret_cast<UiPluginSetupFn>(plugin_symbol(sim->plugin, "ui_plugin_setup"));
        if (configure != nullptr) {
            configure(&setup);
        } else {
            sim->error = "the test plugin has no ui_plugin_setup";
        }
    }
    return sim;
}

inline UiPluginSetup menu_setup(const char* title, std::vector<const char*> labels,
                                bool horizontal = false) {
    UiPluginSetup setup;
    setup.title = title;
    setup.label_count = static_cast<int>(labels.size());
    for (std::size_t i = 0; i < labels.size() && i < ui_max_labels; ++i) {
        setup.labels[i] = labels[i];
    }
    setup.horizontal = horizontal;
    return setup;
}

inline std::vector<const TraceEntry*> calls_of(const Sim& sim, std::uint64_t frame, int script) {
    std::vector<const TraceEntry*> found;
    for (const TraceEntry& entry : sim.trace().entries) {
        if (entry.frame == frame && entry.script == script) {
            found.push_back(&entry);
        }
    }
    return found;
}

// "name(arg, arg, ...)" as the trace shows it.
inline std::string call_text(const Sim& sim, const TraceEntry& entry) {
    return format_trace_call(sim.trace(), entry);
}

// Argument slots as the trace prints them, for expected calls.
inline std::string slot_int(int value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx",
                  static_cast<unsigned long long>(static_cast<std::uint32_t>(value)));
    return text;
}
inline std::string slot_float(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(bits));
    return text;
}
inline std::string slot_text(const char* value) { return std::string("\"") + value + "\""; }

inline const FrameDrawing& frame_of(Sim& sim, std::uint64_t frame) {
    const FrameDrawing* found = find_frame(sim.world().screen, frame);
    if (found == nullptr) {
        throw std::runtime_error("frame " + std::to_string(frame) + " is not kept");
    }
    return *found;
}

// Frames, so far, in which the navigation sound played.
inline std::vector<std::uint64_t> sound_frames(Sim& sim) {
    std::vector<std::uint64_t> frames;
    const Screen& screen = sim.world().screen;
    for (const FrameDrawing& frame : screen.history) {
        if (!frame.sounds.empty()) {
            frames.push_back(frame.frame);
        }
    }
    if (!screen.current.sounds.empty()) {
        frames.push_back(screen.current.frame);
    }
    return frames;
}
