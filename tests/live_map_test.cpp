// The live page's map: who each entity is.
#include "game/world.h"
#include "live/page_view.h"
#include "scenario/run_watch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::map<int, std::string> roles(const World& world, const RunWatch& watch) {
    std::map<int, std::string> found;
    const nlohmann::json map = map_json(page_view(world, watch));
    for (const auto& entity : map["entities"]) {
        found[entity["handle"].get<int>()] = entity["role"].get<std::string>();
    }
    return found;
}

int plugin_vehicle(World& world) {
    Entity& vehicle = create_entity(world, EntityKind::vehicle, 1, Position{}, 0.0f);
    vehicle.created_by_plugin = true;
    return vehicle.handle;
}

} // namespace

// Each callout's vehicle and driver stay theirs after the next callout: the
// only vehicle of the plugin's that is no callout's is the patrol car.
TEST(LiveMap, EveryCalloutsVehicleAndDriverAreNamedSoNotOnlyTheNewest) {
    World world;
    world_init(world);
    const int patrol_car = plugin_vehicle(world);
    RunWatch watch;
    for (int callout = 0; callout < 2; ++callout) {
        const int vehicle = plugin_vehicle(world);
        const int driver = create_entity(world, EntityKind::ped, 2, Position{}, 0.0f).handle;
        watch.subject = driver;
        watch.subject_vehicle = vehicle;
        watch.callout_drivers.push_back(driver);
        watch.callout_vehicles.push_back(vehicle);
    }
    const auto seen = roles(world, watch);
    EXPECT_EQ(seen.at(patrol_car), "patrol car");
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(seen.at(watch.callout_vehicles[n]), "callout vehicle") << n;
        EXPECT_EQ(seen.at(watch.callout_drivers[n]), "callout driver") << n;
    }
}
