// Watches one simulated run from outside the plugin: every native call as it
// crosses the host (through the trace sink), the log file as it grows, and
// each frame's drawing. Tells the timeline what a player would notice, and
// remembers what scenario commands point at (the callout's driver, the
// partners).
#pragma once

#include "game/world_queries.h"
#include "host/trace.h"
#include "scenario/screen_reading.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct RunWatch {
    std::ostream* timeline = nullptr;
    std::uint32_t start_tick = 0;
    const World* world = nullptr;
    std::string log_path;

    // The driver of the newest callout and its vehicle; 0 before any.
    int subject = 0;
    int subject_vehicle = 0;
    // Every callout's driver and vehicle so far, the newest last.
    std::vector<int> callout_drivers;
    std::vector<int> callout_vehicles;
    // Peds the plugin created with create_ped, in order: the partners.
    std::vector<int> partners;

    // KORVAN.log as read so far, and where the next log match starts.
    std::string log;
    std::size_t log_cursor = 0;
    std::size_t log_shown = 0; // bytes already on the timeline

    MenuSeen menu;
    HudSeen hud;
    // The menu that was last answered.
    std::string answered_title;
    // A menu played its sound in this frame, and what it meant is not told yet.
    bool sound_pending = false;
};

// One timeline line: "  1:04.256  text".
void note(RunWatch& watch, std::uint32_t tick, const std::string& text);

// Called with every native call, after the game has answered it.
void watch_native(RunWatch& watch, const Trace& trace, const TraceEntry& entry);
// Called after every frame: reads what the log gained and what the screen shows.
void watch_frame(RunWatch& watch, const FrameDrawing& frame);
// Reads what KORVAN.log gained since the last call.
void read_log(RunWatch& watch);
// Puts the log's new whole lines on the timeline.
void show_log_lines(RunWatch& watch, std::uint32_t tick);
