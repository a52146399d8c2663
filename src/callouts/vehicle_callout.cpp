#include "callouts/vehicle_callout.h"

#include "callouts/vehicle_callout_tables.h"
#include "core/event_log.h"
#include "core/natives.h"
#include "core/plugin_state.h"
#include "core/random.h"
#include "duty/models.h"
#include "platform/host.h"

namespace {

// Group numbers the callout claims; 50 is the subject's own, the two after
// it are claimed and never used (docs/architecture.md, "Kept on purpose").
constexpr int subject_group = 50;
constexpr int extra_groups[] = {51, 52};
constexpr int hostile_relationship = 5;
constexpr int subject_ammunition = 1000;
constexpr int watch_interval_ms = 500;
constexpr float subject_aggressiveness = 5.0f;
constexpr float subject_speed = 60.0f;
constexpr int subject_driving_style = 5;

struct Subject {
    int vehicle = 0;
    int ped = 0;
    int blip = 0;
};

// A point up to 200 m around the player, moved onto the closest road node
// when the game finds one. The first draw sets the forward offset.
Vector3 choose_call_area() {
    const int dy = next_random() % 400 - 200;
    const int dx = next_random() % 400 - 200;
    const Vector3 offset = get_offset_from_entity_in_world_coords(
        player_ped_id(), static_cast<float>(dx), static_cast<float>(dy), 0.0f);
    Vector3 callarea = offset;
    // The search takes the offset truncated toward zero: whole numbers, as
    // floats where the game reads floats. Only road nodes in use, so the car
    // never lands on water or in a closed area. Whether it found a node is
    // not asked; callarea keeps the offset when the game writes nothing.
    const int x = static_cast<int>(offset.x);
    const int y = static_cast<int>(offset.y);
    const int z = static_cast<int>(offset.z);
    const int z_above = static_cast<int>(offset.z + 2.0f);
    get_closest_vehicle_node(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                             &callarea, road_nodes_in_use, static_cast<float>(z),
                             static_cast<float>(z_above));
    return callarea;
}

void create_callout_groups() {
    create_group(subject_group);
    for (const int group : extra_groups) {
        create_group(group);
    }
}

// False when the drawn model can't be loaded: then nothing is spawned at all,
// since every later step needs the vehicle.
bool spawn_subject_vehicle(const Vector3& at, Subject& subject) {
    const int vehicle_hash = get_hash_key(civilian_vehicles[civilian_vehicle_index(next_random())]);
    if (!is_model_available(vehicle_hash)) {
        return false;
    }
    request_model_blocking(vehicle_hash);
    subject.vehicle = create_vehicle(vehicle_hash, at.x, at.y, at.z, 1.0f, false, true);
    set_vehicle_on_ground_properly(subject.vehicle);
    scriptWait(100);
    set_model_as_no_longer_needed(vehicle_hash);
    return true;
}

// One draw: the pistol or the SMG, never the bat.
const char* pick_subject_weapon() { return subject_weapons[next_random() % 2]; }

void arm_subject_driver(Subject& subject) {
    subject.ped = create_random_ped_as_driver(subject.vehicle, true);
    subject.blip = add_blip_for_entity(subject.vehicle);
    give_delayed_weapon_to_ped(subject.ped, get_hash_key(pick_subject_weapon()), subject_ammunition,
                               false);
    set_ped_combat_ability(subject.ped, next_random() % 100);
    set_ped_can_switch_weapon(subject.ped, true);
    write_log("CALLOUT: C1_0020\n");
}

void send_subject_driving(const Subject& subject) {
    set_driver_aggressiveness(subject.ped, subject_aggressiveness);
    task_vehicle_drive_wander(subject.ped, subject.vehicle, subject_speed, subject_driving_style);
    set_ped_as_group_member(subject.ped, subject_group);
    scriptWait(0);
    set_relationship_between_groups(hostile_relationship, subject_group, state.player_group);
    set_relationship_between_groups(hostile_relationship, state.player_group, subject_group);
    native_a18afb39(true);
}

// Renewed on every pass for as long as the driver is watched.
void keep_subject_hostile(int ped) {
    native_340e61de(ped, 4, true);
    native_39ff19c6(ped, 4, true);
    native_e0a7d1e4(ped, false);
    set_dispatch_cops_for_player(ped, true);
}

// Until the driver is gone (nothing to release) or the driver or the player
// is dead (the blip goes and the driver is handed back; the vehicle stays).
void watch_subject(Subject& subject) {
    for (;;) {
        if (!does_entity_exist(subject.ped)) {
            return;
        }
        if (is_entity_dead(subject.ped) || is_entity_dead(player_ped_id())) {
            remove_blip(&subject.blip);
            set_ped_as_no_longer_needed(&subject.ped);
            return;
        }
        keep_subject_hostile(subject.ped);
        scriptWait(watch_interval_ms);
    }
}

// No incident is released here: the callout never creates one, and the
// player's own service requests are left alone.
void end_callout() {
    write_log("CALLOUT: C1_0030\n");
    native_a18afb39(false);
    state.callout_active = false;
}

} // namespace

void run_vehicle_callout(int /*type_index*/) {
    const Vector3 callarea = choose_call_area();
    create_callout_groups();
    write_log("CALLOUT: C1_0010\n");
    Subject subject;
    if (spawn_subject_vehicle(callarea, subject)) {
        arm_subject_driver(subject);
        send_subject_driving(subject);
        watch_subject(subject);
    }
    end_callout();
}
