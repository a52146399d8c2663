/*
 * Carries out the on-duty orders: hands-up for an aimed-at entity, and calls for fire, paramedics
 * or backup. Each service has its own slot in state.service_incidents, which is emptied of a still
 * valid incident before a new one is created into it. Backup also raises a fake wanted level and
 * leaves its deadline in the shared state, where the duty watch script ends it.
 */
#include "duty/service_requests.h"

#include "core/natives.h"
#include "core/plugin_state.h"
#include "platform/host.h"
#include "ui/hud.h"

#include <cstdint>

namespace {

constexpr int hands_up_ms = 10000;
constexpr int notification_ms = 3500;
constexpr std::uint32_t fake_wanted_ms = 20000;
constexpr int fake_wanted_level = 3;

// The slot is an index into state.service_incidents, while the service is the number given to the
// game; fire uses slot 1 with service 3, so the two must not be swapped.
struct ServiceRequest {
    const char* notification;
    int slot;
    int service;
};

constexpr ServiceRequest fire_and_rescue{"Fire and Rescue requested", 1, 3};
constexpr ServiceRequest paramedics{"Paramedics requested", 2, 5};
// Fire and paramedics come to the player's position, backup to the player's ped.
constexpr int incident_units = 4;
constexpr float incident_radius = 3.0f;
constexpr int backup_slot = 3;
constexpr int backup_service = 7;
constexpr int backup_units = 10;
constexpr float backup_radius = 1.0f;

void replace_incident_at_player(const ServiceRequest& request) {
    show_notification(request.notification, notification_ms);
    const Vector3 player_coords = get_entity_coords(player_ped_id(), true);
    // A reference into the shared state, so create_incident stores the new handle where the next
    // request will look for it.
    int& incident = state.service_incidents[request.slot];
    if (is_incident_valid(incident)) {
        delete_incident(incident);
    }
    create_incident(request.service, player_coords.x, player_coords.y, player_coords.z,
                    incident_units, incident_radius, &incident);
}

void order_hands_up(int target) { task_hands_up(target, hands_up_ms, player_ped_id(), 0, true); }

} // namespace

void hands_up_on_locked_on_target() {
    // Starts at 0 so that the existence check below reads a defined value even if no entity is
    // written.
    int target = 0;
    get_player_target_entity(player_id(), &target);
    if (does_entity_exist(target)) {
        order_hands_up(target);
    }
}

void hands_up_on_free_aim_target() {
    int target = 0;
    get_entity_player_is_free_aiming_at(player_id(), &target);
    if (does_entity_exist(target)) {
        order_hands_up(target);
    }
}

void request_fire_and_rescue() { replace_incident_at_player(fire_and_rescue); }

void request_paramedics() { replace_incident_at_player(paramedics); }

void request_backup() {
    show_notification("Backup requested", notification_ms);
    int& incident = state.service_incidents[backup_slot];
    if (is_incident_valid(incident)) {
        delete_incident(incident);
    }
    create_incident_with_entity(backup_service, player_ped_id(), backup_units, backup_radius,
                                &incident);
    set_dispatch_cops_for_player(player_id(), true);
    set_police_radar_blips(true);
    // Only a displayed level: go_on_duty has set the real maximum to 0.
    set_fake_wanted_level(fake_wanted_level);
    // 0 means "nothing pending", so a deadline that lands on 0 moves to 1.
    const std::uint32_t until = GetTickCount() + fake_wanted_ms;
    // The sum wraps modulo 2^32: at tick 4294947296, adding 20000 gives 0, which is stored as 1. A
    // repeated request overwrites the deadline, so the 20 s start again.
    state.fake_wanted_until = until == 0 ? 1 : until;
}
