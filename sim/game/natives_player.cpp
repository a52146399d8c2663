// Player, wanted level and police.
#include "game/native_call.h"
#include "game/world.h"

#include <algorithm>

namespace {

void player_id(World& world, NativeCall& call) { call.return_int(world.player.index); }
void player_ped_id(World& world, NativeCall& call) { call.return_int(world.player.ped); }

// A new model makes a new ped: the old handle stops existing. As in the game,
// only a loaded model can be put on the player.
void set_player_model(World& world, NativeCall& call) {
    const auto model = static_cast<std::uint32_t>(call.i(1));
    const ModelInfo* info = find_model(world, model);
    // All the tests come before the old ped is deleted. A wrong player index, an unknown model or
    // one not loaded yet therefore leaves the player with the same ped and the same handle.
    if (call.i(0) != world.player.index || info == nullptr || !info->loaded) {
        return;
    }
    // This must be a copy and not a reference: the old ped is deleted on the next line, yet its
    // state is read until the new ped is filled in.
    const Entity old = player_ped(world);
    delete_entity(world, old.handle);
    Entity& ped = create_entity(world, EntityKind::ped, model, old.position, old.heading);
    // The new entity starts as an ordinary ped. Without this mark, set_ped_as_group_member would
    // count it in its loop as well as in the player's own place.
    ped.is_player = true;
    ped.created_by_plugin = false;
    // Only the fields copied here and the position and heading above carry over. Anything else the
    // old ped had, such as weapons or components, is not taken along.
    ped.dead = old.dead;
    ped.frozen = old.frozen;
    ped.rotation = old.rotation;
    ped.vehicle = old.vehicle;
    ped.seat = old.seat;
    // From here player_ped_id answers the new handle. A caller that kept the old one has to ask
    // again.
    world.player.ped = ped.handle;
}

void get_player_group(World& world, NativeCall& call) { call.return_int(world.player.group); }
void set_max_wanted_level(World& world, NativeCall& call) {
    world.player.max_wanted_level = call.i(0);
}
void set_wanted_level_multiplier(World& world, NativeCall& call) {
    world.player.wanted_multiplier = call.f(0);
}
// The player argument is not read; the setting goes to the one player in the world, as in most
// handlers here.
void set_police_ignore_player(World& world, NativeCall& call) {
    world.player.police_ignore = call.b(1);
}
void get_player_wanted_level(World& world, NativeCall& call) {
    call.return_int(world.player.wanted_level);
}
// Only the level in force is cleared. A level left pending by set_player_wanted_level stays and
// can still be applied.
void clear_player_wanted_level(World& world, NativeCall&) { world.player.wanted_level = 0; }
// The game shows any level above 6 as 6.
void set_fake_wanted_level(World& world, NativeCall& call) {
    // The limit works upwards only: 8 is stored as 6, 3 stays 3, and a negative number is stored
    // as it is.
    world.police.fake_wanted_level = std::min(call.i(0), 6);
}
void set_dispatch_cops_for_player(World& world, NativeCall& call) {
    // The index is logged before it is compared, so calls made for a different player are recorded
    // too, though they do not change dispatch_cops.
    world.police.dispatch_cops_calls.push_back(call.i(0));
    if (call.i(0) == world.player.index) {
        world.player.dispatch_cops = call.b(1);
    }
}
void set_police_radar_blips(World& world, NativeCall& call) {
    world.police.radar_blips = call.b(0);
}
void is_player_targetting_anything(World& world, NativeCall& call) {
    call.return_bool(world.player.locked_on_target != 0);
}
// The output is written in both cases: with no target the caller's variable becomes 0 and the
// result is false, so an old handle does not linger there.
void get_player_target_entity(World& world, NativeCall& call) {
    *call.int_ptr(1) = world.player.locked_on_target;
    call.return_bool(world.player.locked_on_target != 0);
}
// Free aim has its own target field, separate from the lock-on one, so either can be set while the
// other is 0.
void is_player_free_aiming(World& world, NativeCall& call) {
    call.return_bool(world.player.free_aim_target != 0);
}
void get_entity_player_is_free_aiming_at(World& world, NativeCall& call) {
    *call.int_ptr(1) = world.player.free_aim_target;
    call.return_bool(world.player.free_aim_target != 0);
}

// Most rows take a player argument that the handler does not read. Only set_player_model and
// set_dispatch_cops_for_player compare it with the player's index.
const NativeInfo natives[] = {
    {0x4F8644AF03D0E0D6, "player_id", "", 'i', player_id},
    {0xD80958FC74E988A6, "player_ped_id", "", 'i', player_ped_id},
    {0x00A1CADD00108836, "set_player_model", "ii", '-', set_player_model},
    {0x0D127585F77030AF, "get_player_group", "i", 'i', get_player_group},
    {0xAA5F02DB48D704B9, "set_max_wanted_level", "i", '-', set_max_wanted_level},
    {0x020E5F00CDA207BA, "set_wanted_level_multiplier", "f", '-', set_wanted_level_multiplier},
    {0x32C62AA929C2DA6A, "set_police_ignore_player", "ib", '-', set_police_ignore_player},
    {0xE28E54788CE8F12D, "get_player_wanted_level", "i", 'i', get_player_wanted_level},
    {0xB302540597885499, "clear_player_wanted_level", "i", '-', clear_player_wanted_level},
    {0x1454F2448DE30163, "set_fake_wanted_level", "i", '-', set_fake_wanted_level},
    {0xDB172424876553F4, "set_dispatch_cops_for_player", "ib", '-', set_dispatch_cops_for_player},
    {0x43286D561B72B8BF, "set_police_radar_blips", "b", '-', set_police_radar_blips},
    {0x78CFE51896B6B8A4, "is_player_targetting_anything", "i", 'b', is_player_targetting_anything},
    {0x13EDE1A5DBF797C9, "get_player_target_entity", "ip", 'b', get_player_target_entity},
    {0x2E397FD2ECD37C87, "is_player_free_aiming", "i", 'b', is_player_free_aiming},
    {0x2975C866E6713290, "get_entity_player_is_free_aiming_at", "ip", 'b',
     get_entity_player_is_free_aiming_at},
};

} // namespace

std::span<const NativeInfo> player_natives() { return natives; }
