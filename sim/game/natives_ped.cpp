// Peds, groups, weapons, clothing and tasks.
#include "game/native_call.h"
#include "game/world.h"

namespace {

// The game makes a ped of any model it has, streamed in or not.
void create_ped(World& world, NativeCall& call) {
    const auto model = static_cast<std::uint32_t>(call.i(1));
    // The test is model_available and not the loaded flag, so no request_model call is needed
    // first. A model that fails it gives handle 0 and no entity.
    if (!model_available(find_model(world, model))) {
        call.return_int(0);
        return;
    }
    Entity& ped = create_entity(world, EntityKind::ped, model,
                                Position{call.f(2), call.f(3), call.f(4)}, call.f(5));
    ped.ped_type = call.i(0);
    call.return_int(ped.handle);
}

void create_random_ped_as_driver(World& world, NativeCall& call) {
    const Entity* vehicle = live_entity(world, call.i(0));
    if (vehicle == nullptr || vehicle->kind != EntityKind::vehicle) {
        call.return_int(0);
        return;
    }
    // What is needed from the vehicle is copied out before create_entity adds to the world, so
    // nothing is read through the vehicle pointer after that.
    const Position position = vehicle->position;
    const float heading = vehicle->heading;
    const int vehicle_handle = vehicle->handle;
    Entity& ped =
        create_entity(world, EntityKind::ped, joaat("a_m_y_downtown_01"), position, heading);
    ped.vehicle = vehicle_handle;
    // Seat -1 is the driver's. The search for a free passenger seat starts at 0, so this ped never
    // takes up a seat there.
    ped.seat = -1;
    call.return_int(ped.handle);
}

// Seat -2 asks the game for the first free passenger seat.
int free_passenger_seat(const World& world, int vehicle, int ped) {
    for (int seat = 0;; ++seat) {
        bool taken = false;
        for (const auto& [handle, other] : world.entities) {
            // The ped being seated is left out, so its own present seat counts as free. Deleted
            // entities hold no seat, but dead ones still do.
            taken = taken || (handle != ped && !other.deleted && other.vehicle == vehicle &&
                              other.seat == seat);
        }
        if (!taken) {
            return seat;
        }
    }
}

void set_ped_into_vehicle(World& world, NativeCall& call) {
    Entity* ped = live_entity(world, call.i(0));
    const Entity* vehicle = live_entity(world, call.i(1));
    // Both handles must be live and of the right kind, or the ped stays where it was. The caller
    // gets no result to tell it so.
    if (ped == nullptr || ped->kind != EntityKind::ped || vehicle == nullptr ||
        vehicle->kind != EntityKind::vehicle) {
        return;
    }
    const int seat = call.i(2);
    ped->vehicle = vehicle->handle;
    // By now the ped already has the new vehicle but still its old seat number, which is why the
    // search skips it by handle. Any seat other than -2 is stored as given, without asking whether
    // it is taken.
    ped->seat = seat == -2 ? free_passenger_seat(world, vehicle->handle, ped->handle) : seat;
    ped->position = vehicle->position;
}

// The game ignores the argument and answers the new group's handle.
void create_group(World& world, NativeCall& call) {
    const int group = world.next_group_handle++;
    world.groups_created.push_back(group);
    call.return_int(group);
}

// A group holds at most 8 peds, its leader among them: the player leads the
// player's group.
void set_ped_as_group_member(World& world, NativeCall& call) {
    Entity* ped = live_entity(world, call.i(0));
    const int group = call.i(1);
    // A ped already in the group is turned back before the count, so asking again changes nothing
    // even when the group is full.
    if (ped == nullptr || ped->group == group) {
        return;
    }
    // The player is counted here and skipped in the loop below, so it counts once and only in its
    // own group. That leaves room for 7 others in the player's group, and for 8 in one made by
    // create_group.
    int members = group == world.player.group ? 1 : 0;
    for (const auto& [handle, other] : world.entities) {
        // Only live, undeleted peds count, so a member that dies frees its place for another
        // although its group field still names the group.
        members += !other.deleted && !other.dead && other.kind == EntityKind::ped &&
                           !other.is_player && other.group == group
                       ? 1
                       : 0;
    }
    // The test comes before the ped is added: with 7 members it becomes the eighth, with 8 it
    // keeps the group it had.
    if (members < 8) {
        ped->group = group;
    }
}

void set_ped_never_leaves_group(World& world, NativeCall& call) {
    if (Entity* ped = live_entity(world, call.i(0))) {
        ped->never_leaves_group = call.b(1);
    }
}

void set_relationship_between_groups(World& world, NativeCall& call) {
    // Each call adds an entry, even for a pair of groups already listed, so the vector holds the
    // calls in order and not just the latest setting.
    world.relationships.push_back(Relationship{call.i(0), call.i(1), call.i(2)});
}

void set_ped_combat_ability(World& world, NativeCall& call) {
    if (Entity* ped = live_entity(world, call.i(0))) {
        ped->combat_ability = call.i(1);
    }
}

void set_ped_can_switch_weapon(World& world, NativeCall& call) {
    if (Entity* ped = live_entity(world, call.i(0))) {
        ped->can_switch_weapon = call.b(1);
    }
}

void set_driver_aggressiveness(World& world, NativeCall& call) {
    if (Entity* ped = live_entity(world, call.i(0))) {
        ped->driver_aggressiveness = call.f(1);
    }
}

void give_delayed_weapon_to_ped(World& world, NativeCall& call) {
    if (Entity* ped = live_entity(world, call.i(0))) {
        // Adds to the list without looking for the same weapon, so giving one twice leaves two
        // entries. The weapon arrives as a signed integer and is cast back to its unsigned hash.
        ped->weapons.push_back(
            WeaponGiven{static_cast<std::uint32_t>(call.i(1)), call.i(2), call.b(3)});
    }
}

// Hands the ped back to the game and clears the caller's handle, as the game does.
void set_ped_as_no_longer_needed(World& world, NativeCall& call) {
    std::int32_t* handle = call.int_ptr(0);
    if (Entity* ped = find_entity(world, *handle)) {
        // Only a mark: the entity stays in the world and can still be found by its handle. The
        // caller's copy is zeroed below even if no entity was found.
        ped->released = true;
    }
    *handle = 0;
}

void set_ped_default_component_variation(World& world, NativeCall& call) {
    if (Entity* ped = live_entity(world, call.i(0))) {
        // Every slot goes back to its initial value, so nothing set by set_ped_component_variation
        // survives. The flag then records that the ped wears the defaults.
        for (ComponentVariation& component : ped->components) {
            component = ComponentVariation{};
        }
        ped->default_components = true;
    }
}

// The component is checked first because it indexes the two limit arrays, and only 0 to 11 pass.
// The limits themselves are excluded: with a drawable limit of 3, drawables 0, 1 and 2 are valid.
bool variation_valid(const World& world, int component, int drawable, int texture) {
    if (component < 0 || component >= 12) {
        return false;
    }
    return drawable >= 0 && drawable < world.variation_rule.drawable_limit[component] &&
           texture >= 0 && texture < world.variation_rule.texture_limit[component];
}

void is_ped_component_variation_valid(World& world, NativeCall& call) {
    const bool exists = live_entity(world, call.i(0)) != nullptr;
    call.return_bool(exists && variation_valid(world, call.i(1), call.i(2), call.i(3)));
}

void set_ped_component_variation(World& world, NativeCall& call) {
    Entity* ped = live_entity(world, call.i(0));
    const int component = call.i(1);
    // The same rule that is_ped_component_variation_valid reports, so a set goes through exactly
    // when that query would answer true. It also keeps the index into components within 0 to 11. A
    // refused call leaves both the components and the default flag as they were.
    if (ped != nullptr && variation_valid(world, component, call.i(2), call.i(3))) {
        // The last value is stored without a check; only the component, drawable and texture take
        // part in the rule.
        ped->components[component] = ComponentVariation{call.i(2), call.i(3), call.i(4)};
        ped->default_components = false;
    }
}

void task_hands_up(World& world, NativeCall& call) {
    if (Entity* ped = live_entity(world, call.i(0))) {
        ped->hands_up_ms = call.i(1);
        ped->hands_up_facing = call.i(2);
    }
}

void task_vehicle_drive_wander(World& world, NativeCall& call) {
    if (Entity* ped = live_entity(world, call.i(0))) {
        ped->wandering = true;
        // Argument 1 is not read, so the speed is argument 2 and the style argument 3. The table's
        // "iifi" shows the same order.
        ped->wander_speed = call.f(2);
        ped->wander_style = call.i(3);
    }
}

// The four natives below keep the trace names the plugin calls them by (its
// wrappers are named by hash); their handlers and fields have the game's names.
// The game's SET_PLAYER_WANTED_LEVEL_NO_DROP. A ped's handle in the player's
// place keeps the level.
void set_player_wanted_level_no_drop(World& world, NativeCall& call) {
    if (Entity* ped = live_entity(world, call.i(0))) {
        ped->wanted_level_no_drop = call.i(1);
    }
}

// The game's SET_PLAYER_WANTED_LEVEL: for the player, a pending level that
// SET_PLAYER_WANTED_LEVEL_NOW applies. What the game does with a ped's handle
// in the player's place is not known; the ped keeps it.
void set_player_wanted_level(World& world, NativeCall& call) {
    // The player's index is compared first, so a number equal to it always means the player, even
    // if an entity has the same handle.
    if (call.i(0) == world.player.index) {
        world.player.pending_wanted_level = call.i(1);
    } else if (Entity* ped = live_entity(world, call.i(0))) {
        ped->wanted_level_set = call.i(1);
    }
}

// The game's SET_PLAYER_WANTED_LEVEL_NOW: the pending level applies.
void set_player_wanted_level_now(World& world, NativeCall& call) {
    if (call.i(0) == world.player.index) {
        // The pending level is copied and not cleared, so a second call applies the same level
        // again. Until this runs, get_player_wanted_level keeps answering the old level.
        world.player.wanted_level = world.player.pending_wanted_level;
    } else if (Entity* ped = live_entity(world, call.i(0))) {
        ped->wanted_level_now = call.b(1);
    }
}

// The game's FLASH_WANTED_DISPLAY.
void flash_wanted_display(World& world, NativeCall& call) {
    world.police.wanted_display_flashing = call.b(0);
}

// The last four rows carry names made from their hashes, so the handler column is the place to see
// what they run.
const NativeInfo natives[] = {
    {0xD49F9B0955C367DE, "create_ped", "iiffffbb", 'i', create_ped},
    {0x9B62392B474F44A0, "create_random_ped_as_driver", "ib", 'i', create_random_ped_as_driver},
    {0xF75B0D629E1C063D, "set_ped_into_vehicle", "iii", '-', set_ped_into_vehicle},
    {0x90370EBE0FEE1A3D, "create_group", "i", 'i', create_group},
    {0x9F3480FE65DB31B5, "set_ped_as_group_member", "ii", '-', set_ped_as_group_member},
    {0x3DBFC55D5C9BB447, "set_ped_never_leaves_group", "ib", '-', set_ped_never_leaves_group},
    {0xBF25EB89375A37AD, "set_relationship_between_groups", "iii", '-',
     set_relationship_between_groups},
    {0xC7622C0D36B2FDA8, "set_ped_combat_ability", "ii", '-', set_ped_combat_ability},
    {0xED7F7EFE9FABF340, "set_ped_can_switch_weapon", "ib", '-', set_ped_can_switch_weapon},
    {0xA731F608CA104E3C, "set_driver_aggressiveness", "if", '-', set_driver_aggressiveness},
    {0xB282DC6EBD803C75, "give_delayed_weapon_to_ped", "iiib", '-', give_delayed_weapon_to_ped},
    {0x2595DD4236549CE3, "set_ped_as_no_longer_needed", "p", '-', set_ped_as_no_longer_needed},
    {0x45EEE61580806D63, "set_ped_default_component_variation", "i", '-',
     set_ped_default_component_variation},
    {0xE825F6B6CEA7671D, "is_ped_component_variation_valid", "iiii", 'b',
     is_ped_component_variation_valid},
    {0x262B14F48D29DE80, "set_ped_component_variation", "iiiii", '-', set_ped_component_variation},
    {0xF2EAB31979A7F910, "task_hands_up", "iiiii", '-', task_hands_up},
    {0x480142959D337D00, "task_vehicle_drive_wander", "iifi", '-', task_vehicle_drive_wander},
    {0x340E61DE7F471565, "native_340e61de", "iib", '-', set_player_wanted_level_no_drop},
    {0x39FF19C64EF7DA5B, "native_39ff19c6", "iib", '-', set_player_wanted_level},
    {0xE0A7D1E497FFCD6F, "native_e0a7d1e4", "ib", '-', set_player_wanted_level_now},
    {0xA18AFB39081B6A1F, "native_a18afb39", "b", '-', flash_wanted_display},
};

} // namespace

std::span<const NativeInfo> ped_natives() { return natives; }
