// What may show in each frame, checked frame by frame: the status lines
// exactly while on duty, the notification for its time, the fake wanted
// level's end, nothing but the notification and the spotlight off duty (with
// the two menus that can outlive a shift), only texts the drawing script can
// draw, and an offer at least once a minute while available.
#pragma once

#include "chaos/plugin_state.h"
#include "chaos/violations.h"
#include "game/plugin_facts.h"
#include "sim.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_map>

// What the plugin drew in a frame that the chaos aims at.
struct FrameDrawn {
    bool duty_menu_drawn = false;
    bool offer_drawn = false;
    bool banner = false;
    bool available = false;
    std::string duty_menu_title; // the first line script 3 drew
};

enum class TextKind { other, banner, available, unavailable, notification, duty_menu, offer };

struct DrawingRules {
    // Every text the plugin may draw, by its index in the trace's text pool.
    std::unordered_map<std::uint32_t, TextKind> text_kinds;
    std::uint32_t notification_index[std::size(service_rows)] = {};

    // This frame's drawing.
    FrameDrawn drawn;
    std::uint32_t last_component[8] = {}; // by script: the text being drawn
    int availability = 0;                 // 0 none, 1 available, 2 unavailable
    int notification_drawn = -1;
    int notifications_drawn = 0;
    bool stray_drawing = false;
    std::string stray_what;
    bool offer_last_frame = false;
    std::uint64_t offers = 0;

    std::uint32_t last_on_duty_tick = 0;
    bool was_on_duty = false;
    // The callout generator's liveness.
    bool available_run = false;
    std::uint32_t available_since = 0;
    std::uint32_t longest_frame = 16;
};

// Learns the texts the plugin may draw, as the session's trace stores them.
void start_drawing_rules(DrawingRules& rules, Sim& sim);
void follow_drawing(DrawingRules& rules, const TraceEntry& entry, const PluginState& state,
                    const Trace& trace);
// After the frame: its drawing against the rules. frame_ms is the frame's
// length, wanted_level the player's now.
void check_drawing(DrawingRules& rules, const PluginState& state, std::uint32_t now,
                   std::uint32_t frame_ms, int wanted_level, Violations& violations);
// What the frame drew, for the chaos to aim at; ready for the next frame.
FrameDrawn end_drawing_frame(DrawingRules& rules);
