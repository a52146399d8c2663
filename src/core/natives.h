// One wrapper per game native the plugin uses: the native's hash and its
// arguments in push order. Nothing else in the plugin holds a native's hash.
// Four wrappers keep names made of their hash (native_340e61de and the three
// after it), the names the plugin's own notes give them; the game's names
// stand beside them.
#pragma once

#include "core/native_invoke.h"

// Player, wanted level and police
inline int player_id() { return invoke_native<int>(0x4F8644AF03D0E0D6); }
inline int player_ped_id() { return invoke_native<int>(0xD80958FC74E988A6); }
// The model must be loaded first. The change gives the player a new ped, so a handle taken earlier
// from player_ped_id is stale afterwards.
inline void set_player_model(int player, int model) {
    invoke_native<void>(0x00A1CADD00108836, player, model);
}
inline int get_player_group(int player) { return invoke_native<int>(0x0D127585F77030AF, player); }
inline void set_max_wanted_level(int level) { invoke_native<void>(0xAA5F02DB48D704B9, level); }
// The typed parameter matters: a caller's int 1 becomes 1.0f, pushed as 0x3F800000. Pushed as a
// plain integer, its bits would read as a tiny float.
inline void set_wanted_level_multiplier(float multiplier) {
    invoke_native<void>(0x020E5F00CDA207BA, multiplier);
}
inline void set_police_ignore_player(int player, bool ignore) {
    invoke_native<void>(0x32C62AA929C2DA6A, player, ignore);
}
inline int get_player_wanted_level(int player) {
    return invoke_native<int>(0xE28E54788CE8F12D, player);
}
inline void clear_player_wanted_level(int player) {
    invoke_native<void>(0xB302540597885499, player);
}
inline void set_fake_wanted_level(int level) { invoke_native<void>(0x1454F2448DE30163, level); }
inline void set_dispatch_cops_for_player(int player, bool dispatch) {
    invoke_native<void>(0xDB172424876553F4, player, dispatch);
}
inline void set_police_radar_blips(bool show) { invoke_native<void>(0x43286D561B72B8BF, show); }
// A bool result is judged by the low 32 bits of the result slot; whatever the upper half holds is
// ignored.
inline bool is_player_targetting_anything(int player) {
    return invoke_native<bool>(0x78CFE51896B6B8A4, player);
}
// The game writes the entity through target, which must point to a live int. No success flag comes
// back, so set *target to a known value first to tell whether anything was written.
inline void get_player_target_entity(int player, int* target) {
    invoke_native<void>(0x13EDE1A5DBF797C9, player, target);
}
inline bool is_player_free_aiming(int player) {
    return invoke_native<bool>(0x2E397FD2ECD37C87, player);
}
inline void get_entity_player_is_free_aiming_at(int player, int* target) {
    invoke_native<void>(0x2975C866E6713290, player, target);
}

// Entities
inline bool does_entity_exist(int entity) {
    // A handle is a plain number that outlives its entity, so watch_subject asks this on each pass
    // before it asks whether the driver is dead.
    return invoke_native<bool>(0x7239B21A38F536BA, entity);
}
inline bool is_entity_dead(int entity) { return invoke_native<bool>(0x5F9532F3B5CC2551, entity); }
// The result fills three slots, and invoke_native copies all 24 bytes out, so a later native can't
// change a position already returned.
inline Vector3 get_entity_coords(int entity, bool alive) {
    return invoke_native<Vector3>(0x3FEF770D40960D5A, entity, alive);
}
// The offset turns with the entity: dx is to its right, dy ahead of it. In choose_call_area, draws
// of 0 and 300 give dy = -200 and dx = 100, a point 200 m behind the player and 100 m to the
// right.
inline Vector3 get_offset_from_entity_in_world_coords(int entity, float dx, float dy, float dz) {
    return invoke_native<Vector3>(0x1899F328B0E12848, entity, dx, dy, dz);
}
inline void set_entity_coords_no_offset(int entity, float x, float y, float z, bool flag_x,
                                        bool flag_y, bool flag_z) {
    invoke_native<void>(0x239A3351AC1DA385, entity, x, y, z, flag_x, flag_y, flag_z);
}
// Angles are in degrees. The same three angles give another pose under another rotation_order.
inline void set_entity_rotation(int entity, float pitch, float roll, float yaw, int rotation_order,
                                bool flag) {
    invoke_native<void>(0x8524A8B0171D5E07, entity, pitch, roll, yaw, rotation_order, flag);
}
inline void freeze_entity_position(int entity, bool freeze) {
    invoke_native<void>(0x428CA6DBD1094446, entity, freeze);
}

// Peds, groups and tasks
inline int create_ped(int ped_type, int model, float x, float y, float z, float heading,
                      bool flag_a, bool flag_b) {
    return invoke_native<int>(0xD49F9B0955C367DE, ped_type, model, x, y, z, heading, flag_a,
                              flag_b);
}
// The game picks the model, so nothing has to be loaded, but the vehicle must exist: the callout
// comes here only after spawn_subject_vehicle returned true.
inline int create_random_ped_as_driver(int vehicle, bool flag) {
    return invoke_native<int>(0x9B62392B474F44A0, vehicle, flag);
}
// Seat -1 is the driver's; passenger seats count up from 0.
inline void set_ped_into_vehicle(int ped, int vehicle, int seat) {
    invoke_native<void>(0xF75B0D629E1C063D, ped, vehicle, seat);
}
inline void create_group(int number) { invoke_native<void>(0x90370EBE0FEE1A3D, number); }
inline void set_ped_as_group_member(int ped, int group) {
    invoke_native<void>(0x9F3480FE65DB31B5, ped, group);
}
inline void set_ped_never_leaves_group(int ped, bool never_leaves) {
    invoke_native<void>(0x3DBFC55D5C9BB447, ped, never_leaves);
}
// One call sets how group_a regards group_b, not the reverse, so send_subject_driving calls it
// twice with the groups swapped. All three parameters are ints, and the compiler won't notice a
// wrong order.
inline void set_relationship_between_groups(int relationship, int group_a, int group_b) {
    invoke_native<void>(0xBF25EB89375A37AD, relationship, group_a, group_b);
}
inline void set_ped_combat_ability(int ped, int ability) {
    invoke_native<void>(0xC7622C0D36B2FDA8, ped, ability);
}
inline void set_ped_can_switch_weapon(int ped, bool can_switch) {
    invoke_native<void>(0xED7F7EFE9FABF340, ped, can_switch);
}
inline void set_driver_aggressiveness(int ped, float aggressiveness) {
    invoke_native<void>(0xA731F608CA104E3C, ped, aggressiveness);
}
// weapon is a hash from get_hash_key. A hash uses all 32 bits, so it may be negative as an int;
// its bits reach the game unchanged.
inline void give_delayed_weapon_to_ped(int ped, int weapon, int ammunition, bool equip_now) {
    invoke_native<void>(0xB282DC6EBD803C75, ped, weapon, ammunition, equip_now);
}
// Takes the handle's address because the game may rewrite it. The ped stays in the world, but the
// game may now remove it at any time, so don't use the handle afterwards.
inline void set_ped_as_no_longer_needed(int* ped) { invoke_native<void>(0x2595DD4236549CE3, ped); }
inline void set_ped_default_component_variation(int ped) {
    invoke_native<void>(0x45EEE61580806D63, ped);
}
// Ask this before set_ped_component_variation, which takes the same four numbers in the same
// order.
inline bool is_ped_component_variation_valid(int ped, int component, int drawable, int texture) {
    return invoke_native<bool>(0xE825F6B6CEA7671D, ped, component, drawable, texture);
}
inline void set_ped_component_variation(int ped, int component, int drawable, int texture,
                                        int palette) {
    invoke_native<void>(0x262B14F48D29DE80, ped, component, drawable, texture, palette);
}
inline void task_hands_up(int ped, int duration_ms, int facing_ped, int value, bool flag) {
    invoke_native<void>(0xF2EAB31979A7F910, ped, duration_ms, facing_ped, value, flag);
}
// speed is in metres per second: the callout's 60.0f is 216 km/h. The task goes on after the call
// returns.
inline void task_vehicle_drive_wander(int ped, int vehicle, float speed, int driving_style) {
    invoke_native<void>(0x480142959D337D00, ped, vehicle, speed, driving_style);
}
// The game's names: SET_PLAYER_WANTED_LEVEL_NO_DROP, SET_PLAYER_WANTED_LEVEL,
// SET_PLAYER_WANTED_LEVEL_NOW and FLASH_WANTED_DISPLAY. The callout hands the
// first three the subject's ped where the game takes a player.
inline void native_340e61de(int ped, int value, bool flag) {
    invoke_native<void>(0x340E61DE7F471565, ped, value, flag);
}
// For a player, the level set here takes effect once native_e0a7d1e4 applies it, so the order of
// the two calls counts.
inline void native_39ff19c6(int ped, int value, bool flag) {
    invoke_native<void>(0x39FF19C64EF7DA5B, ped, value, flag);
}
inline void native_e0a7d1e4(int ped, bool flag) {
    invoke_native<void>(0xE0A7D1E497FFCD6F, ped, flag);
}
// Switched on in send_subject_driving and off in end_callout, which also runs when no vehicle
// could be spawned.
inline void native_a18afb39(bool flag) { invoke_native<void>(0xA18AFB39081B6A1F, flag); }

// Vehicles
inline int create_vehicle(int model, float x, float y, float z, float heading, bool flag_a,
                          bool flag_b) {
    // The model must be loaded by now; spawn_subject_vehicle releases it only after the vehicle
    // stands.
    return invoke_native<int>(0xAF35D0D2583051B0, model, x, y, z, heading, flag_a, flag_b);
}
inline void set_vehicle_on_ground_properly(int vehicle) {
    invoke_native<void>(0x49733E92263139D1, vehicle);
}
inline void set_vehicle_as_no_longer_needed(int* vehicle) {
    invoke_native<void>(0x629BFA74418D6239, vehicle);
}
// Node flags for the road-node search: none set asks for the nearest road
// node in use, never a boat node on water or a switched-off one.
constexpr int road_nodes_in_use = 0;
// The game reads the search point and the last two values as floats.
inline bool get_closest_vehicle_node(float x, float y, float z, Vector3* node, int node_flags,
                                     float p5, float p6) {
    // The result tells whether a node was found. A caller that ignores it, as choose_call_area
    // does, must put a usable position in *node first.
    return invoke_native<bool>(0x240A18690AE96513, x, y, z, node, node_flags, p5, p6);
}

// Models
inline int get_hash_key(const char* name) { return invoke_native<int>(0xD24D37CC275948CC, name); }
// Ask this and is_model_valid before a request: waiting for a model the game doesn't have would
// never end.
inline bool is_model_in_cdimage(int model) {
    return invoke_native<bool>(0x35B9E0803292B641, model);
}
inline bool is_model_valid(int model) { return invoke_native<bool>(0xC0296A2EDF545E92, model); }
// Only starts the loading, which needs further frames. Poll has_model_loaded with a scriptWait
// between tries, or the game gets no frame to load in.
inline void request_model(int model) { invoke_native<void>(0x963D27A58DF860AC, model); }
inline bool has_model_loaded(int model) { return invoke_native<bool>(0x98A4EB5D89A0C952, model); }
// Gives up the script's claim on the model; vehicles and peds already made from it keep it.
inline void set_model_as_no_longer_needed(int model) {
    invoke_native<void>(0xE532F5D78798DAAB, model);
}

// Blips and incidents
inline int add_blip_for_entity(int entity) {
    return invoke_native<int>(0x5CDE92C702A8FCE7, entity);
}
inline void set_blip_sprite(int blip, int sprite) {
    invoke_native<void>(0xDF735600A4696DAF, blip, sprite);
}
// Takes the address of the blip's own handle, the one add_blip_for_entity returned, not the
// entity's.
inline void remove_blip(int* blip) { invoke_native<void>(0x86A652570E5F25DD, blip); }
// The new incident's handle comes back through the last pointer. Keep it, since is_incident_valid
// and delete_incident need it.
inline void create_incident(int service, float x, float y, float z, int units, float radius,
                            int* incident) {
    invoke_native<void>(0x3F892CAF67444AE7, service, x, y, z, units, radius, incident);
}
inline void create_incident_with_entity(int service, int ped, int units, float radius,
                                        int* incident) {
    invoke_native<void>(0x05983472F0494E60, service, ped, units, radius, incident);
}
inline bool is_incident_valid(int incident) {
    return invoke_native<bool>(0xC8BC6461E629BEAA, incident);
}
// Takes the handle by value, so the caller's copy keeps the old number and should be reset.
inline void delete_incident(int incident) { invoke_native<void>(0x556C1AA270D5A207, incident); }

// Screen, text and sound
inline void do_screen_fade_out(int duration_ms) {
    // Returns at once while the fade runs. The caller waits it out, and the screen stays dark
    // until do_screen_fade_in.
    invoke_native<void>(0x891B5B39AC6302AF, duration_ms);
}
inline void do_screen_fade_in(int duration_ms) {
    invoke_native<void>(0xD4E8E24955024033, duration_ms);
}
inline void get_screen_resolution(int* width, int* height) {
    invoke_native<void>(0x888D57E407E63624, width, height);
}
// The style calls from here to set_text_edge hold for the next text only, so they are repeated for
// each text, before end_text_display draws it.
inline void set_text_font(int font) { invoke_native<void>(0x66E0276CC5F6B9DA, font); }
inline void set_text_scale(float scale, float size) {
    invoke_native<void>(0x07C837F9A01C34C9, scale, size);
}
inline void set_text_colour(int r, int g, int b, int a) {
    invoke_native<void>(0xBE6B23FFA53FB442, r, g, b, a);
}
inline void set_text_wrap(float start, float end) {
    invoke_native<void>(0x63145D9C883A1A70, start, end);
}
inline void set_text_centre(bool centre) { invoke_native<void>(0xC02F4DBFB51D988B, centre); }
inline void set_text_dropshadow(int distance, int r, int g, int b, int a) {
    invoke_native<void>(0x465C84BC39F1C351, distance, r, g, b, a);
}
inline void set_text_edge(int edge, int r, int g, int b, int a) {
    invoke_native<void>(0x441603240D202FA6, edge, r, g, b, a);
}
// Opens a text; add_text_component_string then fills it and end_text_display draws it. These three
// calls belong together, in this order.
inline void begin_text_display(const char* label) {
    invoke_native<void>(0x25FBB336DF1804CB, label);
}
inline void add_text_component_string(const char* text) {
    invoke_native<void>(0x6C188BE134E074AA, text);
}
inline void end_text_display(float x, float y) { invoke_native<void>(0xCD015E5BB0D96A57, x, y); }
// Follows the same sequence as drawing, but end_text_line_count returns the number of lines
// instead. Set the same style first, or the count won't match the drawn text.
inline void begin_text_line_count(const char* label) {
    invoke_native<void>(0x521FB041D93DD0E4, label);
}
inline int end_text_line_count(float x, float y) {
    return invoke_native<int>(0x9040DFB09BE75706, x, y);
}
inline float get_text_scale_height(float size, int font) {
    return invoke_native<float>(0xDB88A37483346780, size, font);
}
// Positions and sizes are fractions of the screen, measured from the centre: a box with its left
// edge at 0.1 and a width of 0.2 needs centre_x 0.2. It lasts one frame, so draw it again on each.
inline void draw_rect(float centre_x, float centre_y, float width, float height, int r, int g,
                      int b, int a) {
    invoke_native<void>(0x3A618A217E5154F0, centre_x, centre_y, width, height, r, g, b, a);
}
// Takes world coordinates, unlike draw_rect, but also lasts a single frame.
inline void draw_spot_light(float x, float y, float z, float dir_x, float dir_y, float dir_z, int r,
                            int g, int b, float distance, float brightness, float roundness,
                            float radius, float falloff) {
    invoke_native<void>(0xD0F64B265C8C8B33, x, y, z, dir_x, dir_y, dir_z, r, g, b, distance,
                        brightness, roundness, radius, falloff);
}
// sound_name is looked up within sound_set, so the two must match. A sound_id of -1 suits a sound
// that nobody needs to stop later.
inline void play_sound_frontend(int sound_id, const char* sound_name, const char* sound_set,
                                bool flag) {
    invoke_native<void>(0x67C540AA08E4A6F5, sound_id, sound_name, sound_set, flag);
}
