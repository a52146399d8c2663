// Vehicles and the road network.
#include "game/native_call.h"
#include "game/world.h"

#include <algorithm>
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

// The search's node flags, as the game's scripts name them. Slip lanes, dead
// ends, headings and facing (4, 8, 256, 512) are not modelled: the model has
// none of them, so they change nothing.
constexpr int include_switched_off_nodes = 1;
constexpr int include_boat_nodes = 2;

struct NodeCandidate {
    float x = 0.0f;
    float y = 0.0f;
    float distance_sq = 0.0f;
};

// The nearest node on one north-south road at x = road_x: the road runs
// from the coast north, and unless switched-off nodes are allowed it has a
// gap strictly inside the closed area.
NodeCandidate nearest_on_road(const World& world, float road_x, float x, float y,
                              bool switched_off_allowed) {
    float node_y = std::max(y, world.coast_y);
    const Area& closed = world.closed_area;
    const bool crosses_closed = road_x > closed.min_x && road_x < closed.max_x;
    if (!switched_off_allowed && crosses_closed && node_y > closed.min_y && node_y < closed.max_y) {
        const bool south_edge_open = closed.min_y >= world.coast_y;
        const bool south_nearer = node_y - closed.min_y <= closed.max_y - node_y;
        node_y = south_edge_open && south_nearer ? closed.min_y : closed.max_y;
    }
    const float dx = road_x - x;
    const float dy = node_y - y;
    return {road_x, node_y, dx * dx + dy * dy};
}

// Roads run on a square grid; the nearest node lies on the closest grid line
// the flags allow. Boat lanes run along the shore every road_spacing metres,
// the first half a spacing out to sea.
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
    const int flags = call.i(4);
    const bool switched_off_allowed = (flags & include_switched_off_nodes) != 0;

    // The nearest road first, so that a tie keeps it; then the roads either
    // side, as far as the closed area is wide, since its gap can push the
    // nearest node onto a road further off.
    const float nearest_road = std::round(x / spacing);
    NodeCandidate best = nearest_on_road(world, nearest_road * spacing, x, y, switched_off_allowed);
    const Area& closed = world.closed_area;
    const int reach = static_cast<int>((closed.max_x - closed.min_x) / spacing) + 2;
    for (int step = -reach; step <= reach; ++step) {
        const NodeCandidate road = nearest_on_road(
            world, (nearest_road + static_cast<float>(step)) * spacing, x, y, switched_off_allowed);
        if (road.distance_sq < best.distance_sq) {
            best = road;
        }
    }
    float node_z = z;
    if ((flags & include_boat_nodes) != 0) {
        const float first_lane = world.coast_y - spacing / 2.0f;
        const float lane_y = y >= first_lane
                                 ? first_lane
                                 : first_lane - std::round((first_lane - y) / spacing) * spacing;
        const float dy = lane_y - y;
        if (dy * dy < best.distance_sq) {
            best = {x, lane_y, dy * dy};
            node_z = 0.0f; // the sea's surface
        }
    }
    node->x = best.x;
    node->y = best.y;
    node->z = node_z;
    call.return_bool(true);
}

const NativeInfo natives[] = {
    {0xAF35D0D2583051B0, "create_vehicle", "iffffbb", 'i', create_vehicle},
    {0x49733E92263139D1, "set_vehicle_on_ground_properly", "i", 'b',
     set_vehicle_on_ground_properly},
    {0x629BFA74418D6239, "set_vehicle_as_no_longer_needed", "p", '-',
     set_vehicle_as_no_longer_needed},
    // Notes: the fifth argument is the node flags, a bit set the game's scripts
    // name: 1 include switched-off nodes (closed roads, restricted areas), 2
    // include boat nodes (water), 4 ignore slip lanes, 8 ignore switched-off
    // dead ends, 256 return a heading, 512 favour the facing direction; 0 asks
    // for the nearest road node in use. The last two weight and bound the
    // height difference; the model searches on the map alone.
    {0x240A18690AE96513, "get_closest_vehicle_node", "fffviff", 'b', get_closest_vehicle_node},
};

} // namespace

std::span<const NativeInfo> vehicle_natives() { return natives; }
