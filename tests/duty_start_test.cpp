// Going on duty: the sequence of game actions, the four menus and what the
// shift leaves in the world.
#include "duty_support.h"

#include <gtest/gtest.h>

using namespace duty_test;

namespace {

// Runs a simulated player through a duty start and checks the result twice: as the exact text of
// the native calls in the trace, and as the state of the simulated world afterwards. The tests
// open a shift with start_shift and answer its menus in order, either through finish_shift or one
// by one. The expected call lists are put together from preparation and weapons_for. Entity
// handles are predicted by counting up from first_ped, so the order in which the officer, partners
// and car come into being matters to nearly every handle named here.
constexpr int first_ped = 0x100; // the player's ped at the start of every run
// The group is 42 in decimal, which is how it appears in the call texts built with std::to_string.
constexpr int player_group = 0x2A;

// Holds F8 for a frame and runs until the officer menu shows.
void start_shift(Sim& sim) {
    // ASSERT_TRUE returns from the function it stands in, so helpers that use it must return void.
    ASSERT_TRUE(tap_key(sim, vk_f8)) << sim.failure();
    ASSERT_TRUE(run_until_drawn(sim, "Select Officer")) << sim.failure();
}

// Gives row moves and a closing key to the menu with this title; on failure the title is printed,
// since several menus are answered in a row.
void answer(Sim& sim, const char* title, int downs, int key) {
    ASSERT_TRUE(answer_menu(sim, title, downs, key)) << title << ": " << sim.failure();
}

// The last shift's menus after the officer menu: back there, a partner count,
// Space on row 0 in every partner menu, then the vehicle menu answered.
void finish_shift(Sim& sim, int partners, int vehicle_downs, int vehicle_key) {
    // Back leaves the officer menu without another model change, so the player keeps the ped that
    // preparation expects, handle 257.
    answer(sim, "Select Officer", 0, vk_back);
    answer(sim, "Partners", partners, vk_space);
    // Partner menus are titled from 1, while seats and handles count from 0: "Partner 1" is the
    // ped at first_ped + 2 and takes seat 0.
    for (int k = 1; k <= partners; ++k) {
        answer(sim, ("Partner " + std::to_string(k)).c_str(), 0, vk_space);
    }
    answer(sim, "Select Vehicle", vehicle_downs, vehicle_key);
    // Long enough for the waits that follow the last menu: 100 ms with everyone seated when there
    // is a car, then 1000 ms before the unfreeze.
    ASSERT_TRUE(sim.run_ms(1500)) << sim.failure();
}

// Expected calls for arming one ped with the seven weapons. The player's handle is asked for again
// before each weapon, which gives 21 calls; a partner's handle is already known, which gives 14.
std::vector<std::string> weapons_for(const std::string& ped, bool ask_for_player) {
    std::vector<std::string> calls;
    for (const std::string& name : duty_weapon_names()) {
        if (ask_for_player) {
            calls.push_back("player_ped_id()");
        }
        calls.push_back("get_hash_key(\"" + name + "\")");
        calls.push_back("give_delayed_weapon_to_ped(" + ped + ", " +
                        std::to_string(hash_of(name.c_str())) + ", 1000, false)");
    }
    return calls;
}

// Steps 1 to 11 for a player who starts as the default character.
std::vector<std::string> preparation(const VariationRule& rule, Lcg& lcg) {
    // Hashes are kept as signed ints because describe prints int arguments in signed decimal; an
    // unsigned value would give different text whenever the top bit is set.
    const std::string cop = std::to_string(hash_of("S_M_Y_Cop_01"));
    const std::string ped = std::to_string(first_ped);
    // Changing the player's model replaces the ped, so calls after set_player_model name 257
    // instead of 256.
    const std::string officer = std::to_string(first_ped + 1);
    std::vector<std::string> calls = {
        "player_ped_id()",
        "is_entity_dead(" + ped + ")",
        "player_ped_id()",
        "does_entity_exist(" + ped + ")",
        "set_max_wanted_level(0)",
        "set_wanted_level_multiplier(0)",
        "player_id()",
        "set_police_ignore_player(0, true)",
        "player_id()",
        "get_player_group(0)",
        "do_screen_fade_out(1500)",
        "player_ped_id()",
        "set_entity_coords_no_offset(" + ped + ", 440.063, -981.383, 30.6897, false, false, true)",
        "player_ped_id()",
        "set_entity_rotation(" + ped + ", 0, 0, 180, 0, true)",
        "player_ped_id()",
        "freeze_entity_position(" + ped + ", true)",
        "get_hash_key(\"S_M_Y_Cop_01\")",
        "is_model_in_cdimage(" + cop + ")",
        "is_model_valid(" + cop + ")",
        "request_model(" + cop + ")",
        "has_model_loaded(" + cop + ")",
        "player_id()",
        "set_player_model(0, " + cop + ")",
        "player_ped_id()",
        "set_ped_default_component_variation(" + officer + ")",
    };
    // The search draws from the caller's generator and moves it on, so the expected outfit depends
    // on the generator's state at this point as well as on the rule.
    append(calls, outfit_search(first_ped + 1, lcg, rule));
    calls.push_back("set_model_as_no_longer_needed(" + cop + ")");
    calls.push_back("do_screen_fade_in(1500)");
    return calls;
}

// Finds the earliest call with exactly this text, or nullptr. The result points into the sim's
// trace and is not a copy; callers check it before reading ticks.
const TraceEntry* first_call(const std::vector<Call>& calls, const std::string& text) {
    for (const Call& call : calls) {
        if (call.text == text) {
            return call.entry;
        }
    }
    return nullptr;
}

} // namespace

TEST(DutyStart, NoPartnersNoVehicleRunsStepsOneToTwentyInOrder) {
    Sim sim;
    start_shift(sim);
    finish_shift(sim, 0, 0, vk_back);

    // A fresh generator starts at state 1, as the plugin's does in a new run, so the random outfit
    // can be predicted draw by draw.
    Lcg lcg;
    std::vector<std::string> expected = preparation(VariationRule{}, lcg);
    const std::string officer = std::to_string(first_ped + 1);
    append(expected, weapons_for(officer, true));
    append(expected, {"player_ped_id()", "freeze_entity_position(" + officer + ", false)"});
    const auto calls = game_calls(sim, script_keybind);
    EXPECT_EQ(texts_of(calls), expected);
    EXPECT_EQ(sim.log(), log_header + log_text_kp0010);

    // The waits between the steps: 1500 ms after each fade, 1000 ms before
    // the unfreeze.
    const TraceEntry* fade_out = first_call(calls, "do_screen_fade_out(1500)");
    // Index 12 is the set_entity_coords_no_offset call in the list from preparation; a call added
    // or removed before it there shifts this index.
    const TraceEntry* teleport = calls[12].entry;
    const TraceEntry* fade_in = first_call(calls, "do_screen_fade_in(1500)");
    const TraceEntry* unfreeze = calls.back().entry;
    // The list ends with the last weapon, player_ped_id and the unfreeze, so the last weapon is
    // third from the end.
    const TraceEntry* last_weapon = calls[calls.size() - 3].entry;
    ASSERT_TRUE(fade_out && fade_in);
    EXPECT_GE(teleport->tick - fade_out->tick, 1500u);
    // The upper bound allows a wait to end up to 15 ms late, which catches a wait that is too long
    // as well as one that is too short.
    EXPECT_LT(teleport->tick - fade_out->tick, 1516u);
    EXPECT_GE(unfreeze->tick - last_weapon->tick, 1000u);
    EXPECT_LT(unfreeze->tick - last_weapon->tick, 1016u);

    const World& world = sim.world();
    // Looked up through player.ped because the model change has given the player a new handle.
    const Entity& player = world.entities.at(world.player.ped);
    EXPECT_EQ(player.model, joaat("s_m_y_cop_01"));
    EXPECT_FALSE(player.frozen);
    EXPECT_FLOAT_EQ(player.position.x, 440.063f);
    EXPECT_FLOAT_EQ(player.rotation.z, 180.0f);
    EXPECT_EQ(player.weapons.size(), 7u);
    EXPECT_TRUE(world.player.police_ignore);
    EXPECT_EQ(world.player.max_wanted_level, 0);
    EXPECT_TRUE(world.blips.empty());
    for (const auto& [handle, entity] : world.entities) {
        EXPECT_NE(entity.kind, EntityKind::vehicle) << "no patrol car after back";
    }
}

TEST(DutyStart, OnDutyBeforeTheFirstMenuShows) {
    Sim sim;
    start_shift(sim);
    // The frame that first shows the officer menu also shows the status lines
    // and the duty watch has already renewed the radar blips.
    EXPECT_TRUE(drawn_now(sim, banner_line_text));
    EXPECT_TRUE(drawn_now(sim, "Unavailable"));
    // Counting only the watch's calls shows that it already runs on duty while the key script is
    // still busy with its menus.
    EXPECT_GT(count_calls(sim, "set_police_radar_blips", script_duty_watch), 0u);
    // Only the duty start's model and position changes came before the menu.
    EXPECT_EQ(count_calls(sim, "create_ped"), 0u);
    // The unfreeze is the last step of the duty start, after all the menus, so the player must
    // still be held here.
    EXPECT_TRUE(sim.world().entities.at(sim.world().player.ped).frozen);
}

TEST(DutyStart, TwoPartnersAndAPatrolCar) {
    Sim sim;
    start_shift(sim);
    answer(sim, "Select Officer", 0, vk_back);
    // Taken after the officer menu is closed, so the comparison below leaves out preparation and
    // covers only partners, car, weapons and unfreeze.
    const std::size_t menus_start = trace_size(sim);
    answer(sim, "Partners", 2, vk_space);
    answer(sim, "Partner 1", 0, vk_space);
    answer(sim, "Partner 2", 0, vk_space);
    answer(sim, "Select Vehicle", 0, vk_space);
    ASSERT_TRUE(sim.run_ms(1500)) << sim.failure();

    const std::string officer = std::to_string(first_ped + 1);
    const std::string cop = std::to_string(hash_of("s_m_y_cop_01"));
    const std::string police = std::to_string(hash_of("POLICE"));
    const int p0 = first_ped + 2;
    const int p1 = first_ped + 3;
    // Handles follow the order of creation: officer 257, partners 258 and 259, then the car as
    // 260.
    const int car = first_ped + 4;
    const std::string s0 = std::to_string(p0);
    const std::string s1 = std::to_string(p1);
    const std::string sc = std::to_string(car);

    const auto calls = game_calls(sim, script_keybind, menus_start);
    ASSERT_GT(calls.size(), 4u);
    // The partners stand where the game says the offsets lie.
    auto spawn_point = [&](int k) {
        const TraceEntry* offset =
            first_call(calls, "get_offset_from_entity_in_world_coords(" + officer + ", " +
                                  std::to_string(k) + ", 1, 0)");
        // EXPECT is used because this lambda returns a string and ASSERT would need a void
        // function. The "?" returned below can't match a real position, so the list comparison
        // fails as well.
        EXPECT_NE(offset, nullptr) << "partner " << k;
        if (offset == nullptr) {
            return std::string("?");
        }
        float xyz[3];
        for (int i = 0; i < 3; ++i) {
            // Each result slot carries a float's bits in its low 32 bits; memcpy turns them back
            // into a float without converting the number.
            const auto bits = static_cast<std::uint32_t>(offset->result[i]);
            std::memcpy(&xyz[i], &bits, sizeof bits);
        }
        char text[96];
        // Uses %g as describe does for float arguments, so both sides round to the same six
        // significant digits.
        std::snprintf(text, sizeof text, "%g, %g, %g", static_cast<double>(xyz[0]),
                      static_cast<double>(xyz[1]), static_cast<double>(xyz[2]));
        return std::string(text);
    };
    std::vector<std::string> expected;
    // Each partner is created, put in the group and armed before the next one begins, so the calls
    // come in whole blocks, not grouped by kind.
    for (int k = 0; k < 2; ++k) {
        const std::string partner = k == 0 ? s0 : s1;
        append(expected,
               {"player_ped_id()",
                "get_offset_from_entity_in_world_coords(" + officer + ", " + std::to_string(k) +
                    ", 1, 0)",
                "get_hash_key(\"s_m_y_cop_01\")",
                "create_ped(26, " + cop + ", " + spawn_point(k) + ", 1, true, true)", "player_id()",
                "get_player_group(0)",
                "set_ped_as_group_member(" + partner + ", " + std::to_string(player_group) + ")",
                "set_ped_never_leaves_group(" + partner + ", true)"});
        append(expected, weapons_for(partner, false));
    }
    // The player takes seat -1 and partner k takes seat k. The two does_entity_exist(0) calls are
    // slots 2 and 3, which are empty but still looked at. In the blip call, 16 is the handle of
    // the car's blip, the same key that is read from world.blips below. The last call sets the
    // plugin's own car handle to 0.
    append(expected, {"get_hash_key(\"POLICE\")",
                      "is_model_in_cdimage(" + police + ")",
                      "is_model_valid(" + police + ")",
                      "request_model(" + police + ")",
                      "has_model_loaded(" + police + ")",
                      "create_vehicle(" + police + ", 437.297, -1015.23, 28.3292, 0, true, true)",
                      "set_vehicle_on_ground_properly(" + sc + ")",
                      "set_entity_rotation(" + sc + ", 0, 0, 90, 0, true)",
                      "player_ped_id()",
                      "set_ped_into_vehicle(" + officer + ", " + sc + ", -1)",
                      "add_blip_for_entity(" + sc + ")",
                      "set_blip_sprite(16, 225)",
                      "does_entity_exist(" + s0 + ")",
                      "set_ped_into_vehicle(" + s0 + ", " + sc + ", 0)",
                      "does_entity_exist(" + s1 + ")",
                      "set_ped_into_vehicle(" + s1 + ", " + sc + ", 1)",
                      "does_entity_exist(0)",
                      "does_entity_exist(0)",
                      "set_model_as_no_longer_needed(" + police + ")",
                      "set_vehicle_as_no_longer_needed(&" + sc + "->0)"});
    // The player is armed only after the car has been released, whereas the partners got their
    // weapons when they were created.
    append(expected, weapons_for(officer, true));
    append(expected, {"player_ped_id()", "freeze_entity_position(" + officer + ", false)"});
    EXPECT_EQ(texts_of(calls), expected);

    // 100 ms with everyone seated before the car is handed back.
    const TraceEntry* last_seat =
        first_call(calls, "set_ped_into_vehicle(" + s1 + ", " + sc + ", 1)");
    const TraceEntry* release = first_call(calls, "set_model_as_no_longer_needed(" + police + ")");
    ASSERT_TRUE(last_seat && release);
    EXPECT_GE(release->tick - last_seat->tick, 100u);
    EXPECT_LT(release->tick - last_seat->tick, 116u);

    const World& world = sim.world();
    for (int k = 0; k < 2; ++k) {
        const Entity& partner = world.entities.at(first_ped + 2 + k);
        EXPECT_EQ(partner.ped_type, 26);
        EXPECT_EQ(partner.group, player_group);
        EXPECT_TRUE(partner.never_leaves_group);
        EXPECT_EQ(partner.weapons.size(), 7u);
        EXPECT_EQ(partner.vehicle, car);
        EXPECT_EQ(partner.seat, k);
    }
    const Entity& patrol_car = world.entities.at(car);
    EXPECT_EQ(patrol_car.model, joaat("POLICE"));
    // Release gives up the plugin's hold on the car but doesn't remove it: the car, its blip and
    // the people seated in it are all still checked here.
    EXPECT_TRUE(patrol_car.released);
    EXPECT_FLOAT_EQ(patrol_car.rotation.z, 90.0f);
    EXPECT_EQ(world.blips.at(16).sprite, 225);
    EXPECT_FALSE(world.blips.at(16).removed);
    EXPECT_EQ(world.entities.at(world.player.ped).vehicle, car);
    EXPECT_EQ(world.entities.at(world.player.ped).seat, -1);
}

TEST(DutyStart, BackInThePartnersMenuConfirmsNone) {
    Sim sim;
    start_shift(sim);
    answer(sim, "Select Officer", 0, vk_back);
    // Marks the trace before the Partners menu so that sounds from the officer menu aren't
    // counted.
    const std::size_t from = trace_size(sim);
    answer(sim, "Partners", 0, vk_back);
    ASSERT_TRUE(run_until_drawn(sim, "Select Vehicle"));
    // Back confirms like select: the sound plays and "None" is taken.
    EXPECT_EQ(count_calls(sim, "play_sound_frontend", script_keybind, from), 1u);
    EXPECT_EQ(count_calls(sim, "create_ped"), 0u);
    // Searches the recorded frames as well as the current one, since a partner menu that showed
    // briefly and closed would otherwise go unnoticed.
    for (const FrameDrawing& frame : sim.world().screen.history) {
        for (const TextCommand& text : frame.texts) {
            EXPECT_NE(text.text, "Partner 1");
        }
    }
}

TEST(DutyStart, PartnerMenusShareOneHighlight) {
    Sim sim;
    start_shift(sim);
    answer(sim, "Select Officer", 0, vk_back);
    answer(sim, "Partners", 2, vk_space);
    // Three downs from row 0 reach row 3, the sheriff model. If each partner menu had its own
    // highlight, partner 2 would come out as row 0's s_m_y_cop_01.
    answer(sim, "Partner 1", 3, vk_space);
    // Partner 2's menu opens on row 3: select at once takes the same model.
    answer(sim, "Partner 2", 0, vk_space);
    answer(sim, "Select Vehicle", 0, vk_back);
    EXPECT_EQ(sim.world().entities.at(first_ped + 2).model, joaat("s_f_y_sheriff_01"));
    EXPECT_EQ(sim.world().entities.at(first_ped + 3).model, joaat("s_f_y_sheriff_01"));
}

TEST(DutyStart, SixPartnersOnlyFourSeated) {
    Sim sim;
    start_shift(sim);
    finish_shift(sim, 6, 0, vk_space);
    const World& world = sim.world();
    // Six partners take handles 258 to 263, so the car is 264.
    const int car = first_ped + 2 + 6;
    ASSERT_EQ(world.entities.at(car).kind, EntityKind::vehicle);
    for (int k = 0; k < 6; ++k) {
        const Entity& partner = world.entities.at(first_ped + 2 + k);
        EXPECT_EQ(partner.group, player_group) << k;
        EXPECT_EQ(partner.weapons.size(), 7u) << k;
        // Partners 4 and 5 join the group and are armed like the others but stay on foot, with
        // vehicle 0.
        EXPECT_EQ(partner.vehicle, k < 4 ? car : 0) << k;
    }
    // Only slots 0 to 3 are looked at for seating.
    EXPECT_EQ(count_calls(sim, "does_entity_exist", script_keybind), 4u + 1u);
}

TEST(DutyStart, BackInTheVehicleMenuStillArmsAndUnfreezes) {
    Sim sim;
    start_shift(sim);
    finish_shift(sim, 0, 0, vk_back);
    EXPECT_EQ(count_calls(sim, "create_vehicle"), 0u);
    EXPECT_EQ(count_calls(sim, "add_blip_for_entity"), 0u);
    // With no partners, the seven weapons are the player's alone, which shows that leaving out the
    // car doesn't skip the arming step.
    EXPECT_EQ(count_calls(sim, "give_delayed_weapon_to_ped"), 7u);
    EXPECT_FALSE(sim.world().entities.at(sim.world().player.ped).frozen);
}

struct UnavailableVehicle {
    const char* name;
    bool in_cdimage;
    bool valid;
    // The exact game calls expected after the choice, ending with the check that fails.
    std::vector<std::string> checks;
};

class DutyStartUnavailableVehicle : public testing::TestWithParam<UnavailableVehicle> {};

TEST_P(DutyStartUnavailableVehicle, KeepsTheMenuOpenWithoutARequest) {
    const UnavailableVehicle& c = GetParam();
    Sim sim;
    // The model is changed in the world before the shift starts, so the plugin meets it as
    // unavailable when the row is chosen.
    ModelInfo* police = find_model(sim.world(), "POLICE");
    police->in_cdimage = c.in_cdimage;
    police->valid = c.valid;
    start_shift(sim);
    answer(sim, "Select Officer", 0, vk_back);
    answer(sim, "Partners", 0, vk_space);
    const std::size_t from = trace_size(sim);
    answer(sim, "Select Vehicle", 0, vk_space);
    // Comparing the whole list also proves that no request_model follows the failed check.
    EXPECT_EQ(texts_of(game_calls(sim, script_keybind, from)), c.checks);
    EXPECT_EQ(count_calls(sim, "play_sound_frontend", script_keybind, from), 1u);
    EXPECT_TRUE(run_until_drawn(sim, "Select Vehicle", 200)) << "menu stays open";
    // Another row still works.
    answer(sim, "Select Vehicle", 1, vk_space);
    ASSERT_TRUE(sim.run_ms(1500));
    EXPECT_EQ(count_calls(sim, "create_vehicle"), 1u);
    // The refused choice created nothing, so the car from the second choice gets the first handle
    // after the officer, 258.
    EXPECT_EQ(sim.world().entities.at(sim.world().player.ped).vehicle, first_ped + 2);
}

// Stands at namespace scope because the case list below is outside any test body.
const std::string police_hash = std::to_string(hash_of("POLICE"));

// The name field becomes the end of the test name, as in
// Cases/DutyStartUnavailableVehicle.KeepsTheMenuOpenWithoutARequest/NotInImage, so it must be
// unique and made of characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, DutyStartUnavailableVehicle,
    testing::Values(UnavailableVehicle{"NotInImage",
                                       false,
                                       true,
                                       {"get_hash_key(\"POLICE\")",
                                        "is_model_in_cdimage(" + police_hash + ")"}},
                    UnavailableVehicle{"NotValid",
                                       true,
                                       false,
                                       {"get_hash_key(\"POLICE\")",
                                        "is_model_in_cdimage(" + police_hash + ")",
                                        "is_model_valid(" + police_hash + ")"}}),
    [](const testing::TestParamInfo<UnavailableVehicle>& info) { return info.param.name; });

TEST(DutyStart, SecondOldCruiserIsPoliceOld2) {
    Sim sim;
    start_shift(sim);
    answer(sim, "Select Officer", 0, vk_back);
    answer(sim, "Partners", 0, vk_space);
    // Up from the first row wraps to the last, the second "Old Cruiser".
    ASSERT_TRUE(run_until_drawn(sim, "Select Vehicle"));
    // The keys are pressed singly because answer moves down only.
    ASSERT_TRUE(press_menu_key(sim, vk_numpad8));
    ASSERT_TRUE(press_menu_key(sim, vk_space));
    ASSERT_TRUE(sim.run_ms(1500));
    EXPECT_EQ(count_calls(sim, "create_vehicle"), 1u);
    // Two rows carry the same label, so only the created model tells which one was taken.
    EXPECT_EQ(sim.world().entities.at(first_ped + 2).model, joaat("POLICEOLD2"));
}

TEST(DutyStart, OfficerMenuPutsEachChoiceOnAndStaysOpen) {
    Sim sim;
    start_shift(sim);
    // Marked after preparation, whose own set_player_model would otherwise make the count 3.
    const std::size_t from = trace_size(sim);
    answer(sim, "Select Officer", 1, vk_space); // "Female LSPD"
    ASSERT_TRUE(run_until_drawn(sim, "Select Officer", 500)) << "still open";
    answer(sim, "Select Officer", 0, vk_space); // again, same row
    answer(sim, "Select Officer", 0, vk_back);
    const std::string female = std::to_string(hash_of("s_f_y_cop_01"));
    // Choosing the row that is already worn counts again: the model is set once for each press of
    // Space, not only when it changes.
    EXPECT_EQ(count_calls(sim, "set_player_model", script_keybind, from), 2u);
    EXPECT_EQ(count_calls(sim, "set_ped_default_component_variation", script_keybind, from), 2u);
    EXPECT_EQ(sim.world().entities.at(sim.world().player.ped).model, joaat("s_f_y_cop_01"));
    ASSERT_TRUE(run_until_drawn(sim, "Partners"));
}
