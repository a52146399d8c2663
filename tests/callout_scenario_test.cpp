// The suspicious-vehicle callout in the simulator, with the harness plugin so
// that the generator's sequence is known from a fresh load: 41, 18467, 6334,
// 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, ...
// The first offer draws 41; the callout that follows draws r1 = 18467
// (y offset 18467 % 400 - 200 = -133), r2 = 6334 (x offset 134), r3 = 26500
// (row (26500 % 1200) / 8 = 12, "BENSON"), r4 = 19169 (odd: "WEAPON_SMG") and
// r5 = 15724 (combat ability 24).
#include "callout_support.h"

#include <string>
#include <vector>

using namespace callout_test;

namespace {

// The player stands at (-75, -818, 326) facing north; roads run every 50 m.
constexpr int player_group = 0x2A;

bool accept_next_offer(Sim& sim) {
    if (!run_until(
            sim, [&] { return offer_showing(sim); }, 61000)) {
        return false;
    }
    sim.set_key(vk_space, true);
    const bool accepted = run_until(
        sim, [&] { return offer_showing(sim) == false; }, 200);
    sim.set_key(vk_space, false);
    // Setup waits 100 ms and a frame before the first watch pass.
    return accepted && sim.run_ms(160);
}

bool start_first_callout(Sim& sim) {
    return tap_key(sim, vk_on_duty_available) && accept_next_offer(sim);
}

// The callout script's calls since the newest answer to an offer.
std::vector<const TraceEntry*> since_answer(Sim& sim) {
    const auto calls = callout_calls(sim);
    std::size_t answer = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (std::string(calls[i]->native->name) == "play_sound_frontend") {
            answer = i + 1;
        }
    }
    return {calls.begin() + static_cast<std::ptrdiff_t>(answer), calls.end()};
}

const TraceEntry& first_of(const std::vector<const TraceEntry*>& calls, const std::string& name,
                           int skip = 0) {
    for (const TraceEntry* call : calls) {
        if (call->native->name == name && skip-- == 0) {
            return *call;
        }
    }
    throw std::runtime_error("no call of " + name);
}

std::string text_arg(Sim& sim, const TraceEntry& entry, int n) {
    return decode_text(sim.trace(), entry.args[n]);
}

int result_of(const std::vector<const TraceEntry*>& calls, const std::string& name) {
    return static_cast<int>(first_of(calls, name).result[0]);
}

struct Draws {
    float dx, dy;
    const char* vehicle;
    const char* weapon;
    int combat_ability;
};

void expect_draws(Sim& sim, const Draws& expected) {
    const auto calls = since_answer(sim);
    const TraceEntry& offset = first_of(calls, "get_offset_from_entity_in_world_coords");
    EXPECT_EQ(decode_float(offset.args[1]), expected.dx);
    EXPECT_EQ(decode_float(offset.args[2]), expected.dy);
    EXPECT_EQ(decode_float(offset.args[3]), 0.0f);
    EXPECT_EQ(text_arg(sim, first_of(calls, "get_hash_key"), 0), expected.vehicle);
    EXPECT_EQ(text_arg(sim, first_of(calls, "get_hash_key", 1), 0), expected.weapon);
    EXPECT_EQ(decode_int(first_of(calls, "set_ped_combat_ability").args[1]),
              expected.combat_ability);
}

} // namespace

TEST(VehicleCallout, SetsUpAnArmedHostileDriverNearThePlayer) {
    Sim sim(harness_options());
    ASSERT_TRUE(start_first_callout(sim)) << sim.failure();
    const auto calls = since_answer(sim);

    const std::vector<std::string> expected = {
        "player_ped_id",
        "get_offset_from_entity_in_world_coords",
        "get_closest_vehicle_node",
        "create_group",
        "create_group",
        "create_group",
        "get_hash_key",
        "is_model_in_cdimage",
        "is_model_valid",
        "request_model",
        "has_model_loaded",
        "create_vehicle",
        "set_vehicle_on_ground_properly",
        "set_model_as_no_longer_needed",
        "create_random_ped_as_driver",
        "add_blip_for_entity",
        "get_hash_key",
        "give_delayed_weapon_to_ped",
        "set_ped_combat_ability",
        "set_ped_can_switch_weapon",
        "set_driver_aggressiveness",
        "task_vehicle_drive_wander",
        "set_ped_as_group_member",
        "set_relationship_between_groups",
        "set_relationship_between_groups",
        "native_a18afb39",
        // the first watch pass, straight after setup
        "does_entity_exist",
        "is_entity_dead",
        "player_ped_id",
        "is_entity_dead",
        "native_340e61de",
        "native_39ff19c6",
        "native_e0a7d1e4",
        "set_dispatch_cops_for_player",
    };
    ASSERT_EQ(names_of(calls), expected);

    const int player = sim.world().player.ped;
    const TraceEntry& offset = *calls[1];
    EXPECT_EQ(decode_int(offset.args[0]), player);
    EXPECT_EQ(decode_float(offset.args[1]), 134.0f);
    EXPECT_EQ(decode_float(offset.args[2]), -133.0f);
    EXPECT_EQ(decode_float(offset.args[3]), 0.0f);
    // The offset point truncates to (59, -951, 326); the search gets those
    // whole numbers as floats, node flags 0 (road nodes in use only), and
    // finds the road at x = 50.
    const TraceEntry& node = *calls[2];
    const float node_floats[] = {59.0f, -951.0f, 326.0f, 0.0f, 0.0f, 326.0f, 328.0f};
    for (int n : {0, 1, 2, 5, 6}) {
        EXPECT_EQ(decode_float(node.args[n]), node_floats[n]) << "argument " << n;
    }
    EXPECT_EQ(decode_int(node.args[4]), 0);
    EXPECT_EQ(decode_int(calls[3]->args[0]), 50);
    EXPECT_EQ(decode_int(calls[4]->args[0]), 51);
    EXPECT_EQ(decode_int(calls[5]->args[0]), 52);
    EXPECT_EQ(text_arg(sim, *calls[6], 0), "BENSON");

    const TraceEntry& create = *calls[11];
    EXPECT_EQ(static_cast<std::uint32_t>(decode_int(create.args[0])), joaat("BENSON"));
    EXPECT_EQ(decode_float(create.args[1]), 50.0f);
    EXPECT_EQ(decode_float(create.args[2]), -951.0f);
    EXPECT_EQ(decode_float(create.args[3]), 326.0f);
    EXPECT_EQ(decode_float(create.args[4]), 1.0f);
    EXPECT_EQ(decode_int(create.args[5]), 0);
    EXPECT_EQ(decode_int(create.args[6]), 1);
    // The model goes back 100 ms after the vehicle is made (whole frames).
    EXPECT_EQ(calls[13]->tick - create.tick, 112u);

    const int vehicle = static_cast<int>(create.result[0]);
    const int driver = result_of(calls, "create_random_ped_as_driver");
    EXPECT_EQ(decode_int(calls[14]->args[0]), vehicle);
    EXPECT_EQ(decode_int(calls[14]->args[1]), 1);
    EXPECT_EQ(decode_int(calls[15]->args[0]), vehicle);
    EXPECT_EQ(text_arg(sim, *calls[16], 0), "WEAPON_SMG");
    EXPECT_EQ(decode_int(calls[19]->args[1]), 1); // may switch weapons
    EXPECT_EQ(decode_float(calls[20]->args[1]), 5.0f);
    EXPECT_EQ(decode_int(calls[22]->args[1]), 50);
    // One frame between the group membership and the relationships.
    EXPECT_EQ(calls[23]->tick - calls[22]->tick, 16u);
    EXPECT_EQ(decode_int(calls[25]->args[0]), 1);

    World& world = sim.world();
    const Entity& car = world.entities.at(vehicle);
    EXPECT_EQ(car.model, joaat("BENSON"));
    EXPECT_TRUE(car.on_ground);
    EXPECT_EQ(car.heading, 1.0f);
    EXPECT_FALSE(find_model(world, "BENSON")->requested);
    const Entity& ped = world.entities.at(driver);
    EXPECT_EQ(ped.vehicle, vehicle);
    EXPECT_EQ(ped.seat, -1);
    ASSERT_EQ(ped.weapons.size(), 1u);
    EXPECT_EQ(ped.weapons[0].weapon, joaat("WEAPON_SMG"));
    EXPECT_EQ(ped.weapons[0].ammunition, 1000);
    EXPECT_FALSE(ped.weapons[0].equip_now);
    EXPECT_EQ(ped.combat_ability, 24);
    EXPECT_TRUE(ped.can_switch_weapon);
    EXPECT_TRUE(ped.wandering);
    EXPECT_EQ(ped.wander_speed, 60.0f);
    EXPECT_EQ(ped.wander_style, 5);
    EXPECT_EQ(ped.group, 50);
    EXPECT_EQ(ped.wanted_level_no_drop, 4);
    EXPECT_EQ(ped.wanted_level_set, 4);
    EXPECT_FALSE(ped.wanted_level_now);
    ASSERT_EQ(world.blips.count(result_of(calls, "add_blip_for_entity")), 1u);
    EXPECT_EQ(world.blips.at(result_of(calls, "add_blip_for_entity")).entity, vehicle);
    // The game ignores create_group's argument: three new groups, none of
    // them the group 50 the subject is then put in.
    EXPECT_EQ(world.groups_created.size(), 3u);
    for (const int group : world.groups_created) {
        EXPECT_NE(group, 50);
        EXPECT_NE(group, player_group);
    }
    ASSERT_EQ(world.relationships.size(), 2u);
    EXPECT_EQ(world.relationships[0].relationship, 5);
    EXPECT_EQ(world.relationships[0].group_a, 50);
    EXPECT_EQ(world.relationships[0].group_b, player_group);
    EXPECT_EQ(world.relationships[1].group_a, player_group);
    EXPECT_EQ(world.relationships[1].group_b, 50);
    EXPECT_TRUE(world.police.wanted_display_flashing);
    // The driver, not the player, is passed where the game expects a player.
    EXPECT_EQ(world.police.dispatch_cops_calls, (std::vector<int>{driver}));

    EXPECT_EQ(sim.log(), generating + yes + c1_0010 + c1_0020);
}

TEST(VehicleCallout, WithoutARoadNodeTheVehicleSpawnsAtTheRandomPoint) {
    Sim sim(harness_options());
    sim.world().vehicle_node_found = false;
    ASSERT_TRUE(start_first_callout(sim)) << sim.failure();
    const TraceEntry& create = first_of(since_answer(sim), "create_vehicle");
    EXPECT_EQ(decode_float(create.args[1]), 59.0f);
    EXPECT_EQ(decode_float(create.args[2]), -951.0f);
    EXPECT_EQ(decode_float(create.args[3]), 326.0f);
}

// The same draws with the player 300 m further south put the search point
// at (59, -1251), out at sea: the vehicle is made on the shore road, not on
// the water.
TEST(VehicleCallout, NearTheCoastTheVehicleSpawnsOnARoadNotTheSea) {
    Sim sim(harness_options());
    player_ped(sim.world()).position.y -= 300.0f;
    ASSERT_TRUE(start_first_callout(sim)) << sim.failure();
    const TraceEntry& create = first_of(since_answer(sim), "create_vehicle");
    EXPECT_EQ(decode_float(create.args[1]), 50.0f);
    EXPECT_EQ(decode_float(create.args[2]), sim.world().coast_y);
    EXPECT_EQ(decode_float(create.args[3]), 326.0f);
}

// Five draws in setup, none while watching, one per offer: a second callout
// after a long watch continues the sequence at 11478 (the offer), then
// 29358 (y -42), 26962 (x -38), 24464 (row 58, "EXEMPLAR"), 5705 (SMG),
// 28145 (45).
TEST(VehicleCallout, WatchesEveryHalfSecondWithoutDrawing) {
    Sim sim(harness_options());
    ASSERT_TRUE(start_first_callout(sim)) << sim.failure();
    expect_draws(sim, {134.0f, -133.0f, "BENSON", "WEAPON_SMG", 24});
    ASSERT_TRUE(sim.run_ms(2100));

    std::vector<std::uint32_t> passes;
    for (const TraceEntry* call : since_answer(sim)) {
        if (std::string(call->native->name) == "native_340e61de") {
            passes.push_back(call->tick);
        }
    }
    ASSERT_GE(passes.size(), 5u);
    for (std::size_t i = 1; i < passes.size(); ++i) {
        EXPECT_EQ(passes[i] - passes[i - 1], 512u) << "pass " << i;
    }

    const int driver = result_of(since_answer(sim), "create_random_ped_as_driver");
    kill_entity(sim.world(), driver);
    ASSERT_TRUE(accept_next_offer(sim)) << sim.failure();
    expect_draws(sim, {-38.0f, -42.0f, "EXEMPLAR", "WEAPON_SMG", 45});
}

enum class Ending { driver_killed, player_killed, driver_deleted };

// Each ending is seen at the next watch pass. Only a death removes the blip
// and hands the driver back; the vehicle always stays; no incident is ever
// touched; and the generator offers again a minute after the end.
TEST(VehicleCallout, EndsByDeathOrByTheDriverVanishing) {
    const struct {
        Ending ending;
        const char* name;
        bool released;
    } cases[] = {{Ending::driver_killed, "driver killed", true},
                 {Ending::player_killed, "player killed", true},
                 {Ending::driver_deleted, "driver deleted", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim sim(harness_options());
        ASSERT_TRUE(start_first_callout(sim)) << sim.failure();
        ASSERT_TRUE(sim.run_ms(1000));
        const auto setup = since_answer(sim);
        const int vehicle = result_of(setup, "create_vehicle");
        const int driver = result_of(setup, "create_random_ped_as_driver");
        const int blip = result_of(setup, "add_blip_for_entity");

        World& world = sim.world();
        switch (c.ending) {
        case Ending::driver_killed:
            kill_entity(world, driver);
            break;
        case Ending::player_killed:
            kill_player(world);
            break;
        case Ending::driver_deleted:
            delete_entity(world, driver);
            break;
        }
        const std::uint32_t event = sim.now();
        ASSERT_TRUE(run_until(
            sim, [&] { return log_has(sim, c1_0030); }, 600));
        const std::uint32_t ended = sim.now();
        EXPECT_LE(ended - event, 512u);
        EXPECT_EQ(sim.log(), generating + yes + c1_0010 + c1_0020 + c1_0030);

        EXPECT_EQ(world.blips.at(blip).removed, c.released);
        EXPECT_EQ(world.entities.at(driver).released, c.released);
        const Entity& car = world.entities.at(vehicle);
        EXPECT_FALSE(car.released);
        EXPECT_FALSE(car.deleted);
        EXPECT_FALSE(world.police.wanted_display_flashing);
        for (const std::string& name : names_of(callout_calls(sim))) {
            EXPECT_NE(name, "is_incident_valid");
            EXPECT_NE(name, "delete_incident");
        }

        if (c.ending == Ending::player_killed) {
            // Back on duty before the generator's next check.
            revive_player(world);
            ASSERT_TRUE(sim.step());
            ASSERT_TRUE(sim.hold_key(vk_on_duty_available, 64));
        }
        ASSERT_TRUE(sim.run_ms(60512 - (sim.now() - ended)));
        EXPECT_EQ(sim.now() - ended, 60512u);
        EXPECT_TRUE(offer_showing(sim));
        EXPECT_EQ(count_of(sim.log(), generating), 2u);
    }
}

// A model that fails its check spawns nothing: no driver, blip, weapon or
// groups, no watch; the callout ends at once. Only three of its draws are
// made, so the next callout goes on at 19169 (the offer), 15724 (y -76),
// 11478 (x 78), 29358 (row 69, "INGOT"), 26962 (pistol), 24464 (64).
TEST(VehicleCallout, ModelThatFailsItsCheckSpawnsNothing) {
    const struct {
        const char* failing;
        bool valid_asked;
    } cases[] = {{"not in the image", false}, {"not valid", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        Sim sim(harness_options());
        ModelInfo& benson = *find_model(sim.world(), "BENSON");
        (c.valid_asked ? benson.valid : benson.in_cdimage) = false;
        const std::size_t entities = sim.world().entities.size();
        ASSERT_TRUE(start_first_callout(sim)) << sim.failure();
        const auto calls = since_answer(sim);

        std::vector<std::string> expected = {
            "player_ped_id",
            "get_offset_from_entity_in_world_coords",
            "get_closest_vehicle_node",
            "create_group",
            "create_group",
            "create_group",
            "get_hash_key",
            "is_model_in_cdimage",
        };
        if (c.valid_asked) {
            expected.push_back("is_model_valid");
        }
        expected.push_back("native_a18afb39");
        EXPECT_EQ(names_of(calls), expected);
        EXPECT_EQ(decode_int(calls.back()->args[0]), 0);
        EXPECT_EQ(calls.back()->tick, calls.front()->tick); // no wait at all
        EXPECT_EQ(sim.log(), generating + yes + c1_0010 + c1_0030);
        EXPECT_EQ(sim.world().entities.size(), entities);
        EXPECT_TRUE(sim.world().blips.empty());
        EXPECT_TRUE(sim.world().relationships.empty());

        benson.in_cdimage = benson.valid = true;
        ASSERT_TRUE(accept_next_offer(sim)) << sim.failure();
        expect_draws(sim, {78.0f, -76.0f, "INGOT", "WEAPON_PISTOL", 64});
    }
}
