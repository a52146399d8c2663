// The duty watch: the end of a shift on the player's death, the spotlight,
// and a later shift meeting what an earlier one left behind.
#include "duty_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace duty_test;

namespace {

void answer(Sim& sim, const char* title, int downs, int key) {
    ASSERT_TRUE(answer_menu(sim, title, downs, key)) << title << ": " << sim.failure();
}

// The rest of a duty start from the officer menu on: back there, `partners`
// partners of the first model, and the first patrol car.
void finish_with_partners_and_car(Sim& sim, int partners) {
    answer(sim, "Select Officer", 0, vk_back);
    answer(sim, "Partners", partners, vk_space);
    for (int k = 1; k <= partners; ++k) {
        answer(sim, ("Partner " + std::to_string(k)).c_str(), 0, vk_space);
    }
    answer(sim, "Select Vehicle", 0, vk_space);
    ASSERT_TRUE(sim.run_ms(2200)) << sim.failure();
}

// The handles of the peds the plugin created with create_ped, in order.
std::vector<int> created_partners(const Sim& sim) {
    std::vector<int> peds;
    for (const TraceEntry& entry : sim.trace().entries) {
        if (std::strcmp(entry.native->name, "create_ped") == 0) {
            peds.push_back(static_cast<int>(entry.result[0]));
        }
    }
    return peds;
}

// Runs until the death reset has put the default character on.
void run_until_reset(Sim& sim, std::size_t from) {
    ASSERT_TRUE(run_until_called(sim, "set_model_as_no_longer_needed", from)) << sim.failure();
}

bool frame_has_spotlight(const FrameDrawing& frame) { return !frame.spotlights.empty(); }

bool frame_has_text(const FrameDrawing& frame, const char* text) {
    for (const TextCommand& command : frame.texts) {
        if (command.text == text) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(DutyWatch, DeathReleasesPartnersZeroToThreeAndPutsOnTheDefaultCharacter) {
    Sim sim;
    ASSERT_TRUE(tap_key(sim, vk_f8));
    ASSERT_TRUE(run_until_drawn(sim, "Select Officer"));
    finish_with_partners_and_car(sim, 6);
    const std::vector<int> partners = created_partners(sim);
    ASSERT_EQ(partners.size(), 6u);
    // Partner 2 is gone from the world by then: skipped, its slot untouched.
    delete_entity(sim.world(), partners[2]);

    const int officer = sim.world().player.ped;
    const std::size_t from = trace_size(sim);
    kill_player(sim.world());
    run_until_reset(sim, from);
    ASSERT_TRUE(sim.run_ms(100));

    const std::string o = std::to_string(officer);
    const std::string n = std::to_string(sim.world().player.ped);
    const std::string zero = std::to_string(hash_of("player_zero"));
    auto p = [&](int k) { return std::to_string(partners[k]); };
    std::vector<std::string> expected = {
        "player_ped_id()",
        "does_entity_exist(" + o + ")",
        "player_ped_id()",
        "is_entity_dead(" + o + ")",
        "does_entity_exist(" + p(0) + ")",
        "set_ped_as_no_longer_needed(&" + p(0) + "->0)",
        "does_entity_exist(" + p(1) + ")",
        "set_ped_as_no_longer_needed(&" + p(1) + "->0)",
        "does_entity_exist(" + p(2) + ")",
        "does_entity_exist(" + p(3) + ")",
        "set_ped_as_no_longer_needed(&" + p(3) + "->0)",
        "get_hash_key(\"player_zero\")",
        "request_model(" + zero + ")",
        "has_model_loaded(" + zero + ")",
        "player_id()",
        "set_player_model(0, " + zero + ")",
        "player_ped_id()",
        "set_ped_default_component_variation(" + n + ")",
        "set_model_as_no_longer_needed(" + zero + ")",
    };
    // Then, frame after frame while dead, nothing but the wait for life.
    const auto calls = texts_of(game_calls(sim, script_duty_watch, from));
    ASSERT_GT(calls.size(), expected.size() + 4);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected);
    for (std::size_t i = expected.size(); i < calls.size(); i += 2) {
        EXPECT_EQ(calls[i], "player_ped_id()");
        EXPECT_EQ(calls[i + 1], "is_entity_dead(" + n + ")");
    }

    const World& world = sim.world();
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(world.entities.at(partners[k]).released, k < 4 && k != 2) << k;
    }
    const Entity& player = world.entities.at(world.player.ped);
    EXPECT_EQ(player.model, joaat("player_zero"));
    EXPECT_TRUE(player.default_components);
    EXPECT_EQ(count_calls(sim, "is_ped_component_variation_valid", -1, from), 0u);
}

TEST(DutyWatch, OnDutyEndsOnlyAfterRevivalAvailableAndSpotlightKept) {
    Sim sim;
    ASSERT_TRUE(go_on_duty(sim)) << sim.failure();
    ASSERT_TRUE(tap_command(sim, vk_f8)); // available
    ASSERT_TRUE(tap_command(sim, vk_f9)); // spotlight on
    ASSERT_TRUE(sim.step());
    EXPECT_TRUE(frame_has_spotlight(sim.world().screen.current));

    kill_player(sim.world());
    ASSERT_TRUE(sim.run_ms(2000));
    // Dead: still on duty for the status lines, but the watch only waits.
    EXPECT_TRUE(drawn_now(sim, banner_line_text));
    EXPECT_TRUE(drawn_now(sim, "Available"));
    EXPECT_FALSE(frame_has_spotlight(sim.world().screen.current));

    revive_player(sim.world());
    ASSERT_TRUE(sim.step());
    // The watch runs before the status lines: in the frame of the revival
    // the shift has ended and the spotlight is back.
    EXPECT_FALSE(drawn_now(sim, banner_line_text));
    EXPECT_TRUE(frame_has_spotlight(sim.world().screen.current));
    const auto calls = game_calls(sim, script_duty_watch);
    bool found = false;
    for (const Call& call : calls) {
        if (call.entry->frame == sim.frame() && call.text.rfind("draw_spot_light", 0) == 0) {
            EXPECT_EQ(call.text, "draw_spot_light(440.063, -981.383, 30.6897, 0, 90, 0, 200, "
                                 "200, 200, 10, 20.6, 1, 30, 1)");
            found = true;
        }
    }
    EXPECT_TRUE(found);

    // Off duty F9 can't switch it off.
    const std::string log = sim.log();
    ASSERT_TRUE(tap_command(sim, vk_f9));
    EXPECT_EQ(sim.log(), log);
    EXPECT_TRUE(frame_has_spotlight(sim.world().screen.current));

    // The next shift starts available.
    ASSERT_TRUE(tap_key(sim, vk_f8));
    ASSERT_TRUE(run_until_drawn(sim, "Select Officer"));
    EXPECT_TRUE(drawn_now(sim, "Available"));
}

TEST(DutyWatch, OffDutyDeathSwitchesTheModelToo) {
    Sim sim;
    ASSERT_TRUE(sim.run_ms(100));
    player_ped(sim.world()).model = joaat("a_m_y_downtown_01");
    const std::size_t from = trace_size(sim);
    kill_player(sim.world());
    run_until_reset(sim, from);
    revive_player(sim.world());
    ASSERT_TRUE(sim.run_ms(500));
    const Entity& player = player_ped(sim.world());
    EXPECT_EQ(player.model, joaat("player_zero"));
    EXPECT_TRUE(player.default_components);
    // No partner was ever created: the four empty slots are only looked at.
    const auto texts = texts_of(game_calls(sim, script_duty_watch, from));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "does_entity_exist(0)"), 4);
    EXPECT_EQ(count_calls(sim, "set_ped_as_no_longer_needed"), 0u);
    EXPECT_EQ(sim.log(), log_header);
    for (const FrameDrawing& frame : sim.world().screen.history) {
        EXPECT_FALSE(frame_has_text(frame, banner_line_text));
    }
}

TEST(DutyWatch, DefaultCharacterLoadsWithoutLimitFrameByFrame) {
    Sim sim;
    find_model(sim.world(), "player_zero")->load_frames = 3;
    ASSERT_TRUE(sim.run_ms(100));
    const std::size_t from = trace_size(sim);
    kill_player(sim.world());
    run_until_reset(sim, from);
    std::vector<bool> polls;
    for (const Call& call : game_calls(sim, script_duty_watch, from)) {
        if (call.text.rfind("has_model_loaded", 0) == 0) {
            polls.push_back(call.entry->result[0] != 0);
        }
    }
    EXPECT_EQ(polls, (std::vector<bool>{false, false, false, true}));
}

TEST(DutyWatch, DeathDuringTheDutyMenus) {
    Sim sim;
    ASSERT_TRUE(tap_key(sim, vk_f8));
    ASSERT_TRUE(run_until_drawn(sim, "Select Officer"));
    kill_player(sim.world());
    ASSERT_TRUE(sim.run_ms(500));
    EXPECT_EQ(player_ped(sim.world()).model, joaat("player_zero"));
    EXPECT_TRUE(drawn_now(sim, "Select Officer"));
    EXPECT_TRUE(drawn_now(sim, banner_line_text));
    revive_player(sim.world());
    ASSERT_TRUE(sim.step());
    // The shift is over while its menus go on.
    EXPECT_TRUE(drawn_now(sim, "Select Officer"));
    EXPECT_FALSE(drawn_now(sim, banner_line_text));

    answer(sim, "Select Officer", 0, vk_back);
    answer(sim, "Partners", 0, vk_space);
    answer(sim, "Select Vehicle", 0, vk_back);
    ASSERT_TRUE(sim.run_ms(2200));
    const Entity& player = player_ped(sim.world());
    EXPECT_EQ(player.weapons.size(), 7u);
    EXPECT_FALSE(player.frozen);
    EXPECT_FALSE(drawn_now(sim, banner_line_text));
    // Off duty again, so F8 starts another shift.
    ASSERT_TRUE(tap_key(sim, vk_f8));
    EXPECT_EQ(sim.log(), log_header + log_text_kp0010 + log_text_kp0010);
}

TEST(DutyWatch, LaterSmallerShiftReseatsSurvivingOlderPartners) {
    Sim sim;
    // First shift: the player dies in the officer menu, so the release comes
    // before any partner exists; three partners and a car follow.
    ASSERT_TRUE(tap_key(sim, vk_f8));
    ASSERT_TRUE(run_until_drawn(sim, "Select Officer"));
    kill_player(sim.world());
    ASSERT_TRUE(sim.run_ms(300));
    revive_player(sim.world());
    finish_with_partners_and_car(sim, 3);
    const std::vector<int> old_partners = created_partners(sim);
    ASSERT_EQ(old_partners.size(), 3u);

    // Second shift, off duty again: one partner.
    const std::size_t from = trace_size(sim);
    ASSERT_TRUE(tap_key(sim, vk_f8));
    ASSERT_TRUE(run_until_drawn(sim, "Select Officer"));
    finish_with_partners_and_car(sim, 1);
    const std::vector<int> all = created_partners(sim);
    ASSERT_EQ(all.size(), 4u);
    const int new_partner = all[3];
    int car = 0;
    for (const Call& call : game_calls(sim, script_keybind, from)) {
        if (call.text.rfind("create_vehicle", 0) == 0) {
            car = static_cast<int>(call.entry->result[0]);
        }
    }
    ASSERT_NE(car, 0);
    const std::string c = std::to_string(car);
    std::vector<std::string> seating;
    for (const Call& call : game_calls(sim, script_keybind, from)) {
        if (call.text.rfind("set_ped_into_vehicle", 0) == 0) {
            seating.push_back(call.text);
        }
    }
    const std::string player = std::to_string(sim.world().player.ped);
    EXPECT_EQ(seating,
              (std::vector<std::string>{
                  "set_ped_into_vehicle(" + player + ", " + c + ", -1)",
                  "set_ped_into_vehicle(" + std::to_string(new_partner) + ", " + c + ", 0)",
                  "set_ped_into_vehicle(" + std::to_string(old_partners[1]) + ", " + c + ", 1)",
                  "set_ped_into_vehicle(" + std::to_string(old_partners[2]) + ", " + c + ", 2)"}));
    EXPECT_EQ(sim.world().entities.at(old_partners[2]).vehicle, car);
}
