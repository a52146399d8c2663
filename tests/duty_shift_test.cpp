// A whole shift played with the keyboard: going on duty with a chosen
// officer, two partners and a patrol car, then every on-duty command, and a
// death that ends the shift.
#include "duty_support.h"

#include <gtest/gtest.h>

using namespace duty_test;

namespace {

// Adds the menu's title to a failure, since the test answers seven menus in a row.
void answer(Sim& sim, const char* title, int downs, int key) {
    ASSERT_TRUE(answer_menu(sim, title, downs, key)) << title << ": " << sim.failure();
}

// Finds the latest call of that name from any script by walking backwards. The index is tested
// before it is lowered, so the unsigned count stops at 0 and an empty trace gives null.
const TraceEntry* last_call(const Sim& sim, const char* name) {
    const auto& entries = sim.trace().entries;
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (std::strcmp(entries[i].native->name, name) == 0) {
            return &entries[i];
        }
    }
    return nullptr;
}

} // namespace

// One continuous game: each stage starts from the state the last one left, and the log is checked
// once at the end. Moving or adding a command changes the incident handles and the expected log.
TEST(DutyShift, AWholeShiftFromF8ToDeath) {
    Sim sim;
    World& world = sim.world();

    // Going on duty.
    ASSERT_TRUE(tap_key(sim, vk_f8));
    // Choosing an officer brings the same menu up again, so it takes a second answer, back, to
    // leave it with the choice kept.
    answer(sim, "Select Officer", 1, vk_space); // "Female LSPD"
    answer(sim, "Select Officer", 0, vk_back);
    answer(sim, "Partners", 2, vk_space);       // "2"
    answer(sim, "Partner 1", 0, vk_space);      // "Male LSPD"
    answer(sim, "Partner 2", 1, vk_space);      // "Female LSPD"
    answer(sim, "Select Vehicle", 0, vk_space); // "LSPD Stanier"
    ASSERT_TRUE(sim.run_ms(2200)) << sim.failure();

    // Read after the menus, because changing the model can give the player a new ped.
    const int officer = world.player.ped;
    const Entity& player = world.entities.at(officer);
    EXPECT_EQ(player.model, joaat("s_f_y_cop_01"));
    EXPECT_FALSE(player.frozen);
    EXPECT_EQ(player.weapons.size(), 7u);
    std::vector<int> partners;
    int car = 0;
    // Sorts out what the duty start created. The player's own ped doesn't carry the plugin flag,
    // so it isn't counted as a partner. The checks below expect Partner 1 to come before Partner
    // 2.
    for (const auto& [handle, entity] : world.entities) {
        if (entity.created_by_plugin && entity.kind == EntityKind::ped) {
            partners.push_back(handle);
        } else if (entity.kind == EntityKind::vehicle) {
            car = handle;
        }
    }
    ASSERT_EQ(partners.size(), 2u);
    ASSERT_NE(car, 0);
    EXPECT_EQ(world.entities.at(partners[0]).model, joaat("s_m_y_cop_01"));
    EXPECT_EQ(world.entities.at(partners[1]).model, joaat("s_f_y_cop_01"));
    EXPECT_EQ(world.entities.at(car).model, joaat("POLICE"));
    // The plugin has already given the car up while the player and partners are still sitting in
    // it.
    EXPECT_TRUE(world.entities.at(car).released);
    EXPECT_EQ(player.vehicle, car);
    for (int k = 0; k < 2; ++k) {
        const Entity& partner = world.entities.at(partners[k]);
        EXPECT_EQ(partner.vehicle, car);
        // Seats are counted from 0, so Partner 1 has seat 0 and Partner 2 seat 1.
        EXPECT_EQ(partner.seat, k);
        EXPECT_EQ(partner.group, world.player.group);
        EXPECT_EQ(partner.weapons.size(), 7u);
    }
    EXPECT_TRUE(drawn_now(sim, banner_line_text));
    EXPECT_TRUE(drawn_now(sim, "Unavailable"));
    EXPECT_TRUE(world.police.radar_blips);

    // Available, spotlight.
    ASSERT_TRUE(tap_command(sim, vk_f8));
    EXPECT_TRUE(drawn_now(sim, "Available"));
    ASSERT_TRUE(tap_command(sim, vk_f9));
    ASSERT_EQ(world.screen.current.spotlights.size(), 1u);
    EXPECT_FLOAT_EQ(world.screen.current.spotlights[0].position[0], 437.297f);
    EXPECT_FLOAT_EQ(world.screen.current.spotlights[0].direction[1], 90.0f);

    // The three service requests, from the patrol car.
    ASSERT_TRUE(tap_command(sim, vk_f5));
    ASSERT_TRUE(tap_command(sim, vk_f6));
    // A plain tap, because the notification is looked for one frame later; the command pause is
    // run out afterwards.
    ASSERT_TRUE(tap_key(sim, vk_f7));
    ASSERT_TRUE(sim.step());
    EXPECT_TRUE(drawn_now(sim, "Backup requested"));
    EXPECT_EQ(world.police.fake_wanted_level, 3);
    EXPECT_TRUE(world.player.dispatch_cops);
    ASSERT_TRUE(sim.run_ms(1100));
    // The services don't share a slot, so the handles follow the order of the requests: 1 for F5,
    // 2 for F6, 3 for F7.
    ASSERT_EQ(world.incidents.size(), 3u);
    EXPECT_EQ(world.incidents.at(1).service, 3);
    EXPECT_EQ(world.incidents.at(1).units, 4);
    // The car's position and not the station's, where y is -981.383: the request uses where the
    // player is at that moment.
    EXPECT_FLOAT_EQ(world.incidents.at(1).position.y, -1015.23f);
    EXPECT_EQ(world.incidents.at(2).service, 5);
    EXPECT_EQ(world.incidents.at(3).service, 7);
    // Backup is tied to the officer's ped, where the other two requests are given a position.
    EXPECT_EQ(world.incidents.at(3).ped, officer);
    EXPECT_EQ(world.incidents.at(3).units, 10);

    // Hands up on a locked-on bystander.
    Entity& bystander = create_entity(world, EntityKind::ped, joaat("a_m_y_downtown_01"),
                                      Position{430.0f, -1010.0f, 28.0f}, 0.0f);
    bystander.created_by_plugin = false;
    const int target = bystander.handle;
    world.player.locked_on_target = target;
    ASSERT_TRUE(tap_command(sim, vk_e));
    world.player.locked_on_target = 0;
    EXPECT_EQ(world.entities.at(target).hands_up_ms, 10000);
    EXPECT_EQ(world.entities.at(target).hands_up_facing, officer);

    // The fake wanted level runs out 20 s after the backup request.
    ASSERT_TRUE(sim.run_ms(20000));
    EXPECT_EQ(world.police.fake_wanted_level, 0);

    // Death ends the shift once the player is back.
    kill_player(world);
    // While the player is dead, the partners are let go and the old model is back, but the banner
    // stays. It goes once the player is revived.
    ASSERT_TRUE(sim.run_ms(1000));
    EXPECT_TRUE(drawn_now(sim, banner_line_text));
    EXPECT_TRUE(world.entities.at(partners[0]).released);
    EXPECT_TRUE(world.entities.at(partners[1]).released);
    EXPECT_EQ(player_ped(world).model, joaat("player_zero"));
    revive_player(world);
    ASSERT_TRUE(sim.run_ms(100));
    EXPECT_FALSE(drawn_now(sim, banner_line_text));
    EXPECT_EQ(world.screen.current.spotlights.size(), 1u) << "the spotlight stays on";
    const TraceEntry* model = last_call(sim, "set_player_model");
    ASSERT_NE(model, nullptr);
    // The last model change must come from the duty watch, not from the keybind script that
    // dressed the officer.
    EXPECT_EQ(model->script, script_duty_watch);

    // One code per command in the order played. The menu answers, the end of the wanted level and
    // the death add nothing.
    EXPECT_EQ(sim.log(), log_header + log_text_kp0010 + log_text_kp0040 + log_text_kp0070 +
                             log_text_kp0030 + log_text_kp0031 + log_text_kp0032 + log_text_kp0060);
    EXPECT_TRUE(sim.ok()) << sim.failure();
}
