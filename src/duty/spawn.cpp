/*
 * Creates the partners and the patrol car and arms player and partners from the same weapon table.
 * Partner handles are kept in state.partners, which links the steps: spawn_partner fills a slot,
 * and spawn_patrol_car later seats whoever it finds there. Partners therefore have to be spawned
 * before the car.
 */
#include "duty/spawn.h"

#include "core/natives.h"
#include "core/plugin_state.h"
#include "duty/catalogues.h"
#include "duty/models.h"
#include "platform/host.h"

namespace {

constexpr int partner_ped_type = 26;
constexpr float partner_heading = 1.0f;
constexpr int duty_ammunition = 1000;
constexpr int driver_seat = -1;
// Passenger seats are numbered from 0, next to the driver's -1, so the slot number doubles as the
// seat number. Partners in slots 4 and 5 are not seated.
constexpr int seated_partner_slots = 4;
constexpr int patrol_car_blip_sprite = 225;

constexpr float car_x = 437.297f;
constexpr float car_y = -1015.23f;
constexpr float car_z = 28.3292f;
constexpr float car_yaw = 90.0f;

// Reads the handle from the slot, so the partner must have been stored there first.
void arm_partner(int k) {
    for (const char* weapon_name : duty_weapons) {
        const int weapon = get_hash_key(weapon_name);
        give_delayed_weapon_to_ped(state.partners[k], weapon, duty_ammunition, false);
    }
}

} // namespace

void arm_player() {
    for (const char* weapon_name : duty_weapons) {
        const int ped = player_ped_id();
        const int weapon = get_hash_key(weapon_name);
        give_delayed_weapon_to_ped(ped, weapon, duty_ammunition, false);
    }
}

// The caller keeps k within 0 to 5; it indexes state.partners directly and replaces the handle
// held there.
void spawn_partner(int k, const char* model_name) {
    const Vector3 coords =
        get_offset_from_entity_in_world_coords(player_ped_id(), static_cast<float>(k), 1.0f, 0.0f);
    const int model = get_hash_key(model_name);
    state.partners[k] = create_ped(partner_ped_type, model, coords.x, coords.y, coords.z,
                                   partner_heading, true, true);
    // The group is asked for afresh, not taken from player_group.
    const int group = get_player_group(player_id());
    set_ped_as_group_member(state.partners[k], group);
    set_ped_never_leaves_group(state.partners[k], true);
    arm_partner(k);
}

void spawn_patrol_car(int model) {
    request_model_blocking(model);
    int patrol_car = create_vehicle(model, car_x, car_y, car_z, 0.0f, true, true);
    set_vehicle_on_ground_properly(patrol_car);
    // Turns the car to its parking direction, replacing the heading of 0 it was created with,
    // before anyone is put inside.
    set_entity_rotation(patrol_car, 0.0f, 0.0f, car_yaw, 0, true);
    set_ped_into_vehicle(player_ped_id(), patrol_car, driver_seat);
    const int blip = add_blip_for_entity(patrol_car);
    set_blip_sprite(blip, patrol_car_blip_sprite);
    for (int slot = 0; slot < seated_partner_slots; ++slot) {
        // Tests the slot itself rather than the chosen partner count, so unused slots are skipped.
        if (does_entity_exist(state.partners[slot])) {
            set_ped_into_vehicle(state.partners[slot], patrol_car, slot);
        }
    }
    scriptWait(100);
    set_model_as_no_longer_needed(model);
    // Takes the handle by address, which is why patrol_car is not const; it comes last because the
    // steps above still need the handle.
    set_vehicle_as_no_longer_needed(&patrol_car);
}
