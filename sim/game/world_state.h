// The simulated game world's records: just enough of GTA V's state to play a
// duty shift, answer every native the plugin calls, and let tests look
// inside. What changes the world (creating, killing, loading) is game/world.h;
// reading it, game/world_queries.h.
#pragma once

#include "game/model_names.h"
#include "game/screen.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Position {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

enum class EntityKind { ped, vehicle };

struct ComponentVariation {
    int drawable = 0;
    int texture = 0;
    int palette = 0;
};

struct WeaponGiven {
    std::uint32_t weapon = 0;
    int ammunition = 0;
    bool equip_now = false;
};

struct Entity {
    int handle = 0;
    EntityKind kind = EntityKind::ped;
    std::uint32_t model = 0;
    Position position;
    float heading = 0.0f;
    Position rotation; // pitch, roll, yaw
    bool dead = false;
    bool deleted = false;  // gone from the world: does_entity_exist is false
    bool released = false; // handed back to the game by the plugin
    bool frozen = false;
    bool created_by_plugin = false;
    bool is_player = false;
    bool on_ground = false;
    // Peds
    int ped_type = 0;
    int vehicle = 0; // the vehicle the ped sits in, 0 when on foot
    int seat = 0;
    int group = 0;
    bool never_leaves_group = false;
    int combat_ability = 0;
    bool can_switch_weapon = false;
    float driver_aggressiveness = 0.0f;
    std::vector<WeaponGiven> weapons;
    ComponentVariation components[12];
    bool default_components = false;
    // Tasks and the per-pass callout settings, last values seen
    int hands_up_ms = 0;
    int hands_up_facing = 0;
    bool wandering = false;
    float wander_speed = 0.0f;
    int wander_style = 0;
    // What the wanted-level natives left on a ped handed them in the player's place.
    int wanted_level_no_drop = 0;
    int wanted_level_set = 0;
    bool wanted_level_now = true;
};

struct ModelInfo {
    std::string name;
    std::uint32_t hash = 0;
    bool in_cdimage = true;
    bool valid = true;
    // Frames from the request to the model being loaded: 0 loads it at once,
    // n makes has_model_loaded report false for the rest of the requesting
    // frame and the n - 1 frames after it.
    int load_frames = 0;
    bool requested = false;
    int frames_left = 0;
    bool loaded = false;
};

struct Blip {
    int handle = 0;
    int entity = 0;
    int sprite = 0;
    bool removed = false;
};

struct Incident {
    int id = 0;
    int service = 0;
    Position position;
    int ped = 0;
    int units = 0;
    float radius = 0.0f;
    bool valid = true;
};

struct Relationship {
    int relationship = 0;
    int group_a = 0;
    int group_b = 0;
};

struct Player {
    int index = 0;
    int ped = 0;
    int group = 0;
    int wanted_level = 0;
    int pending_wanted_level = 0; // set, not yet applied
    int max_wanted_level = 5;
    float wanted_multiplier = 1.0f;
    bool police_ignore = false;
    bool dispatch_cops = true;
    // What the player points at: set by a test or scenario.
    int locked_on_target = 0; // 0 = not targetting anything
    int free_aim_target = 0;  // 0 = not free aiming
};

struct Police {
    int fake_wanted_level = 0;
    bool radar_blips = false;
    std::vector<int> dispatch_cops_calls; // first argument of each call, in order
    bool wanted_display_flashing = false;
};

// A rectangle on the map.
struct Area {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
};

// Decides whether a ped component variation exists. The default accepts every
// combination with drawable and texture below the component's limits; a limit
// of 0 leaves a component with no valid combination at all.
struct VariationRule {
    int drawable_limit[12] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    int texture_limit[12] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
};

struct World {
    // Set by the host before every native call.
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;

    Player player;
    Police police;
    std::map<int, Entity> entities;
    std::map<std::uint32_t, ModelInfo> models;
    std::map<int, Blip> blips;
    std::map<int, Incident> incidents;
    std::vector<int> groups_created;
    std::vector<Relationship> relationships;
    VariationRule variation_rule;
    Screen screen;

    // The vehicle-node search: when set, it moves the position it is given to
    // the nearest node its flags allow. Roads run north-south every
    // road_spacing metres on land; the sea lies south of coast_y, its boat
    // nodes on lanes every road_spacing metres along the shore; the roads
    // strictly inside closed_area (a restricted base) are switched off.
    bool vehicle_node_found = true;
    float road_spacing = 50.0f;
    float coast_y = -1200.0f;
    Area closed_area{-2800.0f, 2900.0f, -1600.0f, 3500.0f};

    int next_entity_handle = 0x100;
    int next_blip_handle = 0x10;
    int next_group_handle = 0x2B; // after the player's own
    int next_incident_id = 1;
    int fade_level = 0; // last fade: -duration out, +duration in
};
