// What the chaos checks read from a native call: the natives they follow
// (looked up once by name), wrap-safe ticks, and the few calls that mark a
// turn in the plugin's work.
#pragma once

#include "game/plugin_facts.h"
#include "sim.h"

#include <cstdint>

struct WatchedNatives {
    const NativeInfo* is_entity_dead = find_native_named("is_entity_dead");
    const NativeInfo* does_entity_exist = find_native_named("does_entity_exist");
    const NativeInfo* freeze = find_native_named("freeze_entity_position");
    const NativeInfo* fade_out = find_native_named("do_screen_fade_out");
    const NativeInfo* fade_in = find_native_named("do_screen_fade_in");
    const NativeInfo* default_outfit = find_native_named("set_ped_default_component_variation");
    const NativeInfo* create_incident = find_native_named("create_incident");
    const NativeInfo* create_incident_with_entity =
        find_native_named("create_incident_with_entity");
    const NativeInfo* delete_incident = find_native_named("delete_incident");
    const NativeInfo* has_model_loaded = find_native_named("has_model_loaded");
    const NativeInfo* request_model = find_native_named("request_model");
    const NativeInfo* release_model = find_native_named("set_model_as_no_longer_needed");
    const NativeInfo* fake_wanted = find_native_named("set_fake_wanted_level");
    const NativeInfo* create_group = find_native_named("create_group");
    const NativeInfo* a18afb39 = find_native_named("native_a18afb39");
    const NativeInfo* create_ped = find_native_named("create_ped");
    const NativeInfo* create_vehicle = find_native_named("create_vehicle");
    const NativeInfo* create_driver = find_native_named("create_random_ped_as_driver");
    const NativeInfo* add_blip = find_native_named("add_blip_for_entity");
    const NativeInfo* release_ped = find_native_named("set_ped_as_no_longer_needed");
    const NativeInfo* release_vehicle = find_native_named("set_vehicle_as_no_longer_needed");
    const NativeInfo* remove_blip = find_native_named("remove_blip");
    const NativeInfo* offset = find_native_named("get_offset_from_entity_in_world_coords");
    const NativeInfo* target = find_native_named("get_player_target_entity");
    const NativeInfo* free_aim = find_native_named("get_entity_player_is_free_aiming_at");
    const NativeInfo* text_component = find_native_named("add_text_component_string");
    const NativeInfo* end_text = find_native_named("end_text_display");
    const NativeInfo* draw_rect = find_native_named("draw_rect");
    const NativeInfo* spot_light = find_native_named("draw_spot_light");
};

inline const WatchedNatives& watched() {
    static const WatchedNatives natives;
    return natives;
}

// Wrap-safe: a is later than b.
inline bool later(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) > 0; }

// The duty start freezes the player: a shift begins.
inline bool starts_shift(const TraceEntry& entry) {
    return entry.script == script_keybind && entry.native == watched().freeze &&
           decode_int(entry.args[1]) != 0;
}

// The callout makes its group of 50: a callout begins.
inline bool starts_callout(const TraceEntry& entry) {
    return entry.script == script_callout && entry.native == watched().create_group &&
           decode_int(entry.args[0]) == 50;
}

// A service request's slot in the plugin's incident table, from 1; 0 for
// a code that is no service.
inline int service_slot(int service) {
    for (const ServiceRow& row : service_rows) {
        if (row.code == service) {
            return row.incident_slot;
        }
    }
    return 0;
}
