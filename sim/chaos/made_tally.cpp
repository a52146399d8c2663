/*
 * Keeps a record of what the plugin creates, built from its native calls, and at the end sorts the
 * records by what became of them. follow_made takes one trace entry at a time and relies on the
 * plugin state having already seen the same call. It files things by handle in three maps and
 * updates the current driver, vehicles and partner slots beside them. finish_tally then has
 * classify weigh each record against the plugin state and the game world, counts the outcome by
 * kind, and reports what has no explanation.
 */
#include "chaos/made_tally.h"

#include "chaos/watched_calls.h"
#include "game/world_queries.h"

#include <string>

namespace {

// A handle without a record is ignored, so handing back something the plugin did not make leaves
// the tally alone.
void hand_back(std::map<int, MadeThing>& things, int handle) {
    const auto found = things.find(handle);
    if (found != things.end()) {
        found->second.handed_back = true;
    }
}

// When a handle number comes round again, the new thing replaces the old record, and its
// handed_back and overwritten flags start clear. The reference stays valid as the map grows, so
// callers can set the slot through it.
MadeThing& make(std::map<int, MadeThing>& things, MadeKind kind, int handle, int callout) {
    MadeThing& thing = things[handle];
    thing = MadeThing{};
    thing.kind = kind;
    thing.handle = handle;
    thing.callout = callout;
    return thing;
}

// Each service request keeps only its newest incident: the older one must
// have been ended first.
void follow_incident(MadeTally& made, const TraceEntry& entry, int callout, const World& world,
                     Violations& violations) {
    // The two natives write the new incident's id through different arguments: position 6 for
    // create_incident, 4 for the one with an entity.
    const int out = entry.native == watched().create_incident ? 6 : 4;
    const int id = decode_after(entry.args[out]);
    // Must come out as 0 to 3, since it indexes newest_incident without a range check.
    const int slot = service_slot(decode_int(entry.args[0]));
    const int older = made.newest_incident[static_cast<std::size_t>(slot)];
    const auto found = made.incidents.find(older);
    if (found != made.incidents.end() && !found->second.handed_back) {
        // An incident the game has already dropped or made invalid needs no ending, so replacing
        // it is fine.
        const auto game = world.incidents.find(older);
        if (game != world.incidents.end() && game->second.valid) {
            violate(violations, "older incident left running",
                    "a service request replaced incident " + std::to_string(older) +
                        " without ending it");
        }
    }
    // Stored even when creation gave 0; the slot then names no incident, and an older one can't
    // pass as the newest.
    made.newest_incident[static_cast<std::size_t>(slot)] = id;
    if (id != 0) {
        make(made.incidents, MadeKind::incident, id, callout).slot = slot;
    }
}

// Relies on partner_offset, set by the offset call that comes before create_ped. A slot outside 0
// to 5 leaves partner_slots alone, but the ped is still recorded.
void follow_partner(MadeTally& made, int handle, int callout) {
    const int slot = made.partner_offset;
    if (slot >= 0 && slot < 6) {
        // Whatever the slot held is out of the plugin's hands now.
        const auto old = made.entities.find(made.partner_slots[static_cast<std::size_t>(slot)]);
        // If slot 2 holds ped 40, not handed back, and ped 55 is made for slot 2, 40 is marked
        // overwritten. An empty slot holds 0, which has no record.
        if (old != made.entities.end() && !old->second.handed_back) {
            old->second.overwritten = true;
        }
        made.partner_slots[static_cast<std::size_t>(slot)] = handle;
    }
    if (handle != 0) {
        make(made.entities, MadeKind::partner, handle, callout).slot = slot;
    }
}

// The order of the tests decides the outcome. Handing back outranks the rest, incidents and blips
// are settled before the entity lookup because their handles aren't entities, and the reasons for
// keeping an entity count only if it still exists.
Outcome classify(const MadeTally& made, const MadeThing& thing, const PluginState& state,
                 const World& world) {
    if (thing.handed_back) {
        return Outcome::handed_back;
    }
    // Compares callout numbers, so with callout 3 running, a living driver left from callout 2 is
    // not held by it and comes out unexplained.
    const bool this_callout = state.callout_running && thing.callout == state.callouts;
    switch (thing.kind) {
    case MadeKind::incident: {
        const auto game = world.incidents.find(thing.handle);
        if (game == world.incidents.end() || !game->second.valid) {
            return Outcome::removed_by_game;
        }
        return made.newest_incident[static_cast<std::size_t>(thing.slot)] == thing.handle
                   ? Outcome::kept_newest_incident
                   : Outcome::unexplained;
    }
    case MadeKind::patrol_car_blip:
        return Outcome::kept_patrol_blip;
    case MadeKind::callout_blip:
        if (this_callout) {
            return Outcome::held_by_callout;
        }
        // Blips are not looked up in the world; what excuses this one is that follow_made saw its
        // callout's driver vanish.
        return made.vanished_callouts.count(thing.callout) != 0 ? Outcome::kept_vanished_blip
                                                                : Outcome::unexplained;
    default:
        break;
    }
    const Entity* entity = find_entity(world, thing.handle);
    if (entity == nullptr || entity->deleted) {
        return Outcome::removed_by_game;
    }
    switch (thing.kind) {
    case MadeKind::partner:
        // Tested before overwritten, so a partner in slot 4 or 5 is counted here even if its slot
        // was reused.
        if (thing.slot >= 4) {
            return Outcome::kept_partner_5_6;
        }
        return thing.overwritten ? Outcome::kept_slot_overwritten : Outcome::held_by_shift;
    case MadeKind::patrol_car:
        // The car is excused while the duty start runs; a living one not handed back after that is
        // unexplained.
        return state.sequence_running ? Outcome::held_in_setup : Outcome::unexplained;
    case MadeKind::callout_vehicle:
        return Outcome::kept_callout_vehicle;
    case MadeKind::callout_driver:
        return this_callout ? Outcome::held_by_callout : Outcome::unexplained;
    default:
        return Outcome::unexplained;
    }
}

} // namespace

const char* made_kind_name(MadeKind kind) {
    // Indexed by the enum's value, so the names must keep the order of MadeKind, and count has no
    // name here.
    static const char* const names[] = {"partner",         "patrol car",     "patrol car blip",
                                        "callout vehicle", "callout driver", "callout blip",
                                        "incident"};
    return names[static_cast<int>(kind)];
}

const char* outcome_name(Outcome outcome) {
    // Same rule as above: one name per Outcome, in the enum's order.
    static const char* const names[] = {"handed back",
                                        "removed by the game first",
                                        "kept: callout vehicle (specified)",
                                        "kept: partners 5 and 6 (specified)",
                                        "kept: patrol car blip (specified)",
                                        "kept: blip of a vanished driver (specified)",
                                        "kept: newest incident of its service (specified)",
                                        "kept: made after a death reset, slot reused (specified)",
                                        "held: partner of the last shift",
                                        "held: callout still running",
                                        "held: duty start still running",
                                        "UNEXPLAINED"};
    return names[static_cast<int>(outcome)];
}

// Adds cell by cell, so the tallies of several runs can be merged in whatever order they finish.
void Tally::add(const Tally& other) {
    for (std::size_t k = 0; k < counts.size(); ++k) {
        for (std::size_t o = 0; o < counts[k].size(); ++o) {
            counts[k][o] += other.counts[k][o];
        }
    }
    models_requested += other.models_requested;
    models_released += other.models_released;
}

void follow_made(MadeTally& made, const TraceEntry& entry, const PluginState& state,
                 const World& world, Violations& violations) {
    const WatchedNatives& w = watched();
    const NativeInfo* native = entry.native;
    const int script = entry.script;
    const int result = decode_int(entry.result[0]);
    const int callout = state.callouts;

    if (native == w.request_model) {
        ++made.tally.models_requested;
    } else if (native == w.release_model) {
        ++made.tally.models_released;
    } else if (starts_callout(entry)) {
        // Clears what the last callout left, so an existence test in the new one isn't matched
        // against the old driver.
        made.current_driver = 0;
        made.current_callout_vehicle = 0;
    } else if (native == w.does_entity_exist && script == script_callout && result == 0 &&
               state.callout_running && decode_int(entry.args[0]) == made.current_driver) {
        // The callout script asked about its own driver and got 0. Noting the callout's number
        // lets classify accept the blip that stays behind.
        made.vanished_callouts.insert(callout);
    } else if (native == w.offset && script == script_keybind) {
        // The offset's first coordinate doubles as the slot number: 3.0 gives slot 3 for the
        // create_ped that follows.
        made.partner_offset = static_cast<int>(decode_float(entry.args[1]));
    } else if (native == w.create_ped && script == script_keybind) {
        // A result of 0 is passed on as well, because a failed creation still replaces what the
        // slot held.
        follow_partner(made, result, callout);
    } else if (native == w.create_vehicle && result != 0) {
        if (script == script_keybind) {
            make(made.entities, MadeKind::patrol_car, result, callout);
            made.patrol_car = result;
        } else {
            make(made.entities, MadeKind::callout_vehicle, result, callout);
            made.current_callout_vehicle = result;
        }
    } else if (native == w.create_driver) {
        // Set even when creation failed, so the handle of an earlier driver doesn't linger.
        made.current_driver = result;
        if (result != 0) {
            make(made.entities, MadeKind::callout_driver, result, callout);
        }
    } else if (native == w.add_blip && result != 0) {
        make(made.blips,
             script == script_keybind ? MadeKind::patrol_car_blip : MadeKind::callout_blip, result,
             callout);
    } else if (native == w.release_ped || native == w.release_vehicle) {
        // The native takes a pointer and may change the variable, so the record is found by the
        // value from before the call.
        const int handle = decode_before(entry.args[0]);
        hand_back(made.entities, handle);
        for (int& slot : made.partner_slots) {
            if (slot == handle) {
                // Slots that held the handle take whatever the call left in the variable, which
                // keeps this copy in step with the plugin's own.
                slot = decode_after(entry.args[0]);
            }
        }
    } else if (native == w.remove_blip) {
        hand_back(made.blips, decode_before(entry.args[0]));
    } else if (native == w.delete_incident) {
        // Incidents are passed by value, unlike the peds, vehicles and blips above, so there is no
        // before and after to tell apart.
        hand_back(made.incidents, decode_int(entry.args[0]));
    } else if (native == w.create_incident || native == w.create_incident_with_entity) {
        follow_incident(made, entry, callout, world, violations);
    }
}

void finish_tally(MadeTally& made, const PluginState& state, const World& world,
                  Violations& violations) {
    // A second pass would count each record twice and repeat the violations.
    if (made.finished) {
        return;
    }
    made.finished = true;
    for (const auto* things : {&made.entities, &made.blips, &made.incidents}) {
        for (const auto& [handle, thing] : *things) {
            const Outcome outcome = classify(made, thing, state, world);
            // Handed-back things are counted too, so a kind's row adds up to the records left for
            // it at the end.
            ++made.tally
                  .counts[static_cast<std::size_t>(thing.kind)][static_cast<std::size_t>(outcome)];
            if (outcome == Outcome::unexplained) {
                violate(violations, "made and never handed back",
                        std::string(made_kind_name(thing.kind)) + " " + std::to_string(handle));
            }
        }
    }
}
