// What the plugin made in the game, which of it it holds now (for the chaos
// to aim at), and at the end where each thing went: handed back, removed by
// the game first, or kept for a reason the plugin's design gives.
#pragma once

#include "chaos/plugin_state.h"
#include "chaos/violations.h"
#include "sim.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>

struct World;

enum class MadeKind {
    partner,
    patrol_car,
    patrol_car_blip,
    callout_vehicle,
    callout_driver,
    callout_blip,
    incident,
    count
};

// Why something the plugin made is no longer, or still, the plugin's.
enum class Outcome {
    handed_back,
    removed_by_game,       // deleted (or ended) by the game first: nothing to hand back
    kept_callout_vehicle,  // specified: a callout's vehicle is never released
    kept_partner_5_6,      // specified: slots 4 and 5 are never released
    kept_patrol_blip,      // specified: the patrol car's blip is never removed
    kept_vanished_blip,    // specified: the blip stays when the driver vanished
    kept_newest_incident,  // specified: each service keeps its newest incident
    kept_slot_overwritten, // specified: made after a death reset, slot reused later
    held_by_shift,         // still in partners: released at the next death
    held_by_callout,       // the callout running at the end holds it
    held_in_setup,         // the duty start was still setting it up
    unexplained,
    count
};

const char* made_kind_name(MadeKind kind);
const char* outcome_name(Outcome outcome);

struct MadeThing {
    MadeKind kind = MadeKind::partner;
    int handle = 0;
    int slot = -1;   // partners: their slot; incidents: their service slot
    int callout = 0; // callout things: the callout's number, from 1
    bool handed_back = false;
    bool overwritten = false;
};

struct Tally {
    std::array<std::array<std::uint64_t, static_cast<int>(Outcome::count)>,
               static_cast<int>(MadeKind::count)>
        counts{};
    std::uint64_t models_requested = 0;
    std::uint64_t models_released = 0;
    void add(const Tally& other);
};

struct MadeTally {
    // What the plugin holds now.
    int patrol_car = 0;
    int current_driver = 0;
    int current_callout_vehicle = 0;
    std::array<int, 6> partner_slots{};

    Tally tally;
    std::map<int, MadeThing> entities;
    std::map<int, MadeThing> blips;
    std::map<int, MadeThing> incidents;
    std::array<int, 4> newest_incident{}; // by service slot
    int partner_offset = 0;               // the slot of the partner being placed
    std::set<int> vanished_callouts;      // callouts whose driver vanished
    bool finished = false;
};

// After follow_state has seen the same call.
void follow_made(MadeTally& made, const TraceEntry& entry, const PluginState& state,
                 const World& world, Violations& violations);
// The run ended: sorts what the plugin made and never handed back into the
// tally; anything without a reason is a violation. Once only.
void finish_tally(MadeTally& made, const PluginState& state, const World& world,
                  Violations& violations);
