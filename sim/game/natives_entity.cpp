// Entities: existence, death, position, rotation, freezing.
#include "game/native_call.h"
#include "game/world.h"

#include <cmath>

namespace {

void does_entity_exist(World& world, NativeCall& call) {
    call.return_bool(live_entity(world, call.i(0)) != nullptr);
}

// A handle with no live entity answers false, the same as a living one. A caller that must tell
// the two apart has to ask does_entity_exist as well.
void is_entity_dead(World& world, NativeCall& call) {
    const Entity* entity = live_entity(world, call.i(0));
    call.return_bool(entity != nullptr && entity->dead);
}

void get_entity_coords(World& world, NativeCall& call) {
    const Entity* entity = live_entity(world, call.i(0));
    // With no live entity the answer is a default Position, so the caller gets a vector either way
    // and cannot see the failure from the result alone.
    const Position p = entity != nullptr ? entity->position : Position{};
    call.return_vector(p.x, p.y, p.z);
}

// The offset is in the entity's own frame: y ahead, x to the right, turned by
// its heading (degrees, counter-clockwise from north).
void get_offset_from_entity_in_world_coords(World& world, NativeCall& call) {
    const Entity* entity = live_entity(world, call.i(0));
    const Position p = entity != nullptr ? entity->position : Position{};
    const float heading = entity != nullptr ? entity->heading : 0.0f;
    const float radians = heading * 3.14159265f / 180.0f;
    const float dx = call.f(1);
    const float dy = call.f(2);
    const float dz = call.f(3);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // A plain rotation about the vertical axis, with the height added unturned. At heading 90, c
    // is about 0 and s is 1, so an offset of (0, 5, 0) gives (p.x - 5, p.y, p.z): ahead is then
    // west. Only the heading turns the offset; the other rotation angles play no part.
    call.return_vector(p.x + dx * c - dy * s, p.y + dx * s + dy * c, p.z + dz);
}

void set_entity_coords_no_offset(World& world, NativeCall& call) {
    if (Entity* entity = live_entity(world, call.i(0))) {
        entity->position = Position{call.f(1), call.f(2), call.f(3)};
        // Moving an entity also takes it out of its vehicle. The seat field keeps its old number,
        // which does no harm to the free seat search, since that matches the vehicle handle as
        // well as the seat.
        entity->vehicle = 0;
    }
}

void set_entity_rotation(World& world, NativeCall& call) {
    if (Entity* entity = live_entity(world, call.i(0))) {
        entity->rotation = Position{call.f(1), call.f(2), call.f(3)};
        // The third angle is stored twice, because get_offset_from_entity_in_world_coords reads
        // heading and not rotation. Setting only one of them here would let the two drift apart.
        entity->heading = call.f(3);
    }
}

void freeze_entity_position(World& world, NativeCall& call) {
    if (Entity* entity = live_entity(world, call.i(0))) {
        entity->frozen = call.b(1);
    }
}

// Some rows list more arguments than their handler reads, such as the three flags that end
// "ifffbbb". They stay in the letters because these describe the whole call.
const NativeInfo natives[] = {
    {0x7239B21A38F536BA, "does_entity_exist", "i", 'b', does_entity_exist},
    {0x5F9532F3B5CC2551, "is_entity_dead", "i", 'b', is_entity_dead},
    {0x3FEF770D40960D5A, "get_entity_coords", "ib", 'v', get_entity_coords},
    {0x1899F328B0E12848, "get_offset_from_entity_in_world_coords", "ifff", 'v',
     get_offset_from_entity_in_world_coords},
    {0x239A3351AC1DA385, "set_entity_coords_no_offset", "ifffbbb", '-',
     set_entity_coords_no_offset},
    {0x8524A8B0171D5E07, "set_entity_rotation", "ifffib", '-', set_entity_rotation},
    {0x428CA6DBD1094446, "freeze_entity_position", "ib", '-', freeze_entity_position},
};

} // namespace

std::span<const NativeInfo> entity_natives() { return natives; }
