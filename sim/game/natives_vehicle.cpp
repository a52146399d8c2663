// Vehicles and the road network.
#include "game/native_call.h"
#include "game/world.h"

#include <cmath>

namespace {

// As in the game, a vehicle can only be made from a model that is loaded.
void create_vehicle(World& world, NativeCall& call) {
    const auto model_hash = static_cast<std::uint32_t>(call.i(0));
    const ModelInfo* model = find_model(world, model_hash);
    if (model == nullptr || !model->loaded) {
        call.return_int(0);
        return;
    }
    Entity& vehicle = create_entity(world, EntityKind::vehicle, model_hash,
                                    Position{call.f(1), call.f(2), call.f(3)}, call.f(4));
    call.return_int(vehicle.handle);
}

void set_vehicle_on_ground_properly(World& world, NativeCall& call) {
    Entity* vehicle = live_entity(world, call.i(0));
    if (vehicle != nullptr) {
        vehicle->on_ground = true;
    }
    call.return_bool(vehicle != nullptr);
}

void set_vehicle_as_no_longer_needed(World& world, NativeCall& call) {
    std::int32_t* handle = call.int_ptr(0);
    if (Entity* vehicle = find_entity(world, *handle)) {
        vehicle->released = true;
    }
    *handle = 0;
}

// Roads run on a square grid; the nearest node lies on the closest grid line.
void get_closest_vehicle_node(World& world, NativeCall& call) {
    if (!world.vehicle_node_found) {
        call.return_bool(false);
        return;
    }
    const float spacing = world.road_spacing;
    const float x = call.f(0);
    const float y = call.f(1);
    const float z = call.f(2);
    SlotVector* node = call.vec_ptr(3);
    node->x = std::round(x / spacing) * spacing;
    node->y = y;
    node->z = z;
    call.return_bool(true);
}

const NativeInfo natives[] = {
    {0xAF35D0D2583051B0, "create_vehicle", "iffffbb", 'i', create_vehicle},
    {0x49733E92263139D1, "set_vehicle_on_ground_properly", "i", 'b',
     set_vehicle_on_ground_properly},
    {0x629BFA74418D6239, "set_vehicle_as_no_longer_needed", "p", '-',
     set_vehicle_as_no_longer_needed},
    {0x240A18690AE96513, "get_closest_vehicle_node", "fffviff", 'b', get_closest_vehicle_node},
};

} // namespace

std::span<const NativeInfo> vehicle_natives() { return natives; }
