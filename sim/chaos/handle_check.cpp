/*
 * Replays the plugin's native calls against the handles it has already let go of, and reports a
 * violation when one turns up again. A table says which argument positions of a native carry an
 * entity or a blip; check_handles finds the row for the traced native and check_roles tests its
 * arguments. The sets in HandleCheck live on from call to call, so entries must come in the order
 * the calls were made. Once the arguments are judged, a handle given back by a targeting native
 * becomes usable again, and a change of player ped is recorded.
 */
#include "chaos/handle_check.h"

#include "chaos/watched_calls.h"

#include <cstdio>
#include <unordered_map>

namespace {

// Which arguments of each native name a game entity or blip, by position.
struct RoleRow {
    // Resolved through find_native_named; a name it doesn't find drops the row silently, and that
    // native then goes unchecked.
    const char* name;
    // Bit n stands for argument n: set_ped_into_vehicle has arg(0) | arg(1) = 3, task_hands_up has
    // arg(0) | arg(2) = 5.
    std::uint32_t entity;
    std::uint32_t entity_ptr; // int* positions releasing an entity
    std::uint32_t blip;
    std::uint32_t blip_ptr;
};

// n must stay below 32, the width of the mask, or the shift is undefined.
constexpr std::uint32_t arg(int n) { return 1u << n; }

// A native without a row skips check_roles altogether, so one that takes an entity or blip needs a
// row to be covered.
const RoleRow role_rows[] = {
    {"does_entity_exist", arg(0), 0, 0, 0},
    {"is_entity_dead", arg(0), 0, 0, 0},
    {"get_entity_coords", arg(0), 0, 0, 0},
    {"get_offset_from_entity_in_world_coords", arg(0), 0, 0, 0},
    {"set_entity_coords_no_offset", arg(0), 0, 0, 0},
    {"set_entity_rotation", arg(0), 0, 0, 0},
    {"freeze_entity_position", arg(0), 0, 0, 0},
    {"create_random_ped_as_driver", arg(0), 0, 0, 0},
    {"set_ped_into_vehicle", arg(0) | arg(1), 0, 0, 0},
    {"set_ped_as_group_member", arg(0), 0, 0, 0},
    {"set_ped_never_leaves_group", arg(0), 0, 0, 0},
    {"set_ped_combat_ability", arg(0), 0, 0, 0},
    {"set_ped_can_switch_weapon", arg(0), 0, 0, 0},
    {"set_driver_aggressiveness", arg(0), 0, 0, 0},
    {"give_delayed_weapon_to_ped", arg(0), 0, 0, 0},
    {"set_ped_as_no_longer_needed", 0, arg(0), 0, 0},
    {"set_ped_default_component_variation", arg(0), 0, 0, 0},
    {"is_ped_component_variation_valid", arg(0), 0, 0, 0},
    {"set_ped_component_variation", arg(0), 0, 0, 0},
    {"task_hands_up", arg(0) | arg(2), 0, 0, 0},
    {"task_vehicle_drive_wander", arg(0) | arg(1), 0, 0, 0},
    {"native_340e61de", arg(0), 0, 0, 0},
    {"native_39ff19c6", arg(0), 0, 0, 0},
    {"native_e0a7d1e4", arg(0), 0, 0, 0},
    {"set_vehicle_on_ground_properly", arg(0), 0, 0, 0},
    {"set_vehicle_as_no_longer_needed", 0, arg(0), 0, 0},
    {"add_blip_for_entity", arg(0), 0, 0, 0},
    {"create_incident_with_entity", arg(1), 0, 0, 0},
    // The callout passes its driver where a player is expected.
    {"set_dispatch_cops_for_player", arg(0), 0, 0, 0},
    {"set_blip_sprite", 0, 0, arg(0), 0},
    {"remove_blip", 0, 0, 0, arg(0)},
};

// The rows by the native each names: trace entries point at the same rows.
const std::unordered_map<const NativeInfo*, const RoleRow*>& roles() {
    // Built on the first call and then kept; the row pointers stay valid because role_rows is
    // static.
    static const auto table = [] {
        std::unordered_map<const NativeInfo*, const RoleRow*> rows;
        for (const RoleRow& row : role_rows) {
            if (const NativeInfo* native = find_native_named(row.name)) {
                rows[native] = &row;
            }
        }
        return rows;
    }();
    return table;
}

void check_roles(HandleCheck& check, const TraceEntry& entry, const RoleRow& roles,
                 Violations& violations) {
    // Asking whether an entity still exists is what a released handle is for.
    const bool existence_test = entry.native == watched().does_entity_exist;
    char detail[160];
    // The format must take the native's name as %s first and the handle as %d second.
    auto broken = [&](const char* rule, const char* format, int handle) {
        std::snprintf(detail, sizeof detail, format, entry.native->name, handle);
        violate(violations, rule, detail);
    };
    for (int n = 0; n < entry.argc; ++n) {
        const std::uint32_t bit = arg(n);
        // An int, or for an int* the handle it held before the call.
        const int handle = decode_before(entry.args[n]);
        // Zero stands for no handle. Skipping it also hides the 0 that check_handles puts among
        // the former player peds when it sees its first ped.
        if (handle == 0) {
            continue;
        }
        if ((roles.entity & bit) != 0 && !existence_test) {
            if (check.released_entities.count(handle) != 0) {
                broken("handle used after release", "%s got entity %d, which it had released",
                       handle);
            }
            if (check.former_player_peds.count(handle) != 0) {
                broken("stale player ped", "%s got %d, a player ped the game had already replaced",
                       handle);
            }
        }
        // The test comes before the insert, so a first release passes and a second one of the same
        // handle is reported.
        if ((roles.entity_ptr & bit) != 0) {
            if (check.released_entities.count(handle) != 0) {
                broken("handle used after release", "%s released entity %d a second time", handle);
            }
            check.released_entities.insert(handle);
        }
        if ((roles.blip & bit) != 0 && check.released_blips.count(handle) != 0) {
            broken("handle used after release", "%s got blip %d, which it had removed", handle);
        }
        if ((roles.blip_ptr & bit) != 0) {
            if (check.released_blips.count(handle) != 0) {
                broken("handle used after release", "%s removed blip %d a second time", handle);
            }
            check.released_blips.insert(handle);
        }
    }
}

} // namespace

void check_handles(HandleCheck& check, const TraceEntry& entry, int player_ped,
                   Violations& violations) {
    const auto found = roles().find(entry.native);
    if (found != roles().end()) {
        check_roles(check, entry, *found->second, violations);
    }
    // A handle the game gives back (a target) is the plugin's to use again.
    if (entry.native == watched().target || entry.native == watched().free_aim) {
        // If the plugin released 12 and the game then writes 12 through this int*, later uses of
        // 12 are no violation.
        check.released_entities.erase(decode_after(entry.args[1]));
    }
    // Done after the argument check, because player_ped is the ped after the call. If the game
    // swaps ped 5 for 9 during a call that was given 5, that call passes and the next one given 5
    // is reported.
    if (player_ped != check.player_ped) {
        check.former_player_peds.insert(check.player_ped);
        check.player_ped = player_ped;
    }
}
