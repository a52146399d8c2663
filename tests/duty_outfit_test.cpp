// The player's model and outfit at the start of a shift: streaming, the
// availability guard and the random clothing search.
#include "duty_support.h"

#include <gtest/gtest.h>

using namespace duty_test;

namespace {

// Handle 256, the ped the player has before the shift. Setting the officer's model gives the
// player a new ped, 257, which is the number in the expected call texts.
constexpr int first_ped = 0x100;
constexpr int officer_ped = first_ped + 1;

// Runs the duty start up to the officer menu.
void start_shift(Sim& sim) {
    // ASSERT_ macros need a void function, and a failure here ends this helper, not the calling
    // test. On success the officer menu is on screen, and the default model and outfit are already
    // done.
    ASSERT_TRUE(tap_key(sim, vk_f8)) << sim.failure();
    ASSERT_TRUE(run_until_drawn(sim, "Select Officer")) << sim.failure();
}

// The keybind script's calls from the default clothing to the model release.
std::vector<Call> outfit_calls(const Sim& sim) {
    // Collects between two markers: the default-clothing call opens the range and is left out, the
    // first model release after it closes the range and is kept. If the clothing call was not
    // made, the result is empty.
    const auto calls = game_calls(sim, script_keybind);
    std::vector<Call> outfit;
    bool inside = false;
    for (const Call& call : calls) {
        // rfind with position 0 tests for a prefix, so the arguments don't matter.
        if (call.text.rfind("set_ped_default_component_variation", 0) == 0) {
            inside = true;
            continue;
        }
        if (inside && call.text.rfind("set_model_as_no_longer_needed", 0) == 0) {
            outfit.push_back(call);
            break;
        }
        if (inside) {
            outfit.push_back(call);
        }
    }
    return outfit;
}

} // namespace

// One limit of 0 is enough to rule out every combination: component 3 has no valid drawable,
// component 7 no valid texture. The limits are set before the shift starts, because the search
// runs before the menu appears.
TEST(Outfit, ComponentWithNoValidCombinationKeepsItsDefault) {
    Sim sim;
    VariationRule& rule = sim.world().variation_rule;
    rule.drawable_limit[3] = 0;
    rule.texture_limit[7] = 0;
    start_shift(sim);

    // A fresh generator must give the same numbers as the plugin's, since the expected calls
    // contain every value drawn, tries that failed included.
    Lcg lcg;
    std::vector<std::string> expected = outfit_search(officer_ped, lcg, rule);
    expected.push_back("set_model_as_no_longer_needed(" + std::to_string(hash_of("S_M_Y_Cop_01")) +
                       ")");
    EXPECT_EQ(texts_of(outfit_calls(sim)), expected);

    // 100 tries each for components 3 and 7, nothing put on them.
    const Entity& player = sim.world().entities.at(officer_ped);
    for (int c : {3, 7}) {
        EXPECT_EQ(player.components[c].drawable, 0) << c;
        EXPECT_EQ(player.components[c].texture, 0) << c;
    }
    // Ten components succeed on their first try, and the other two use up 100 tries each: 210
    // checks but 10 changes.
    EXPECT_EQ(count_calls(sim, "is_ped_component_variation_valid"), 10u + 200u);
    EXPECT_EQ(count_calls(sim, "set_ped_component_variation"), 10u);
}

TEST(Outfit, DrawsDrawableThenTexture) {
    Sim sim;
    start_shift(sim);
    // The generator's first draws are 41, 18467, 6334, 26500: component 0
    // gets drawable 1 and texture 7, component 1 drawable 4 and texture 0.
    const Entity& player = sim.world().entities.at(officer_ped);
    // Each expected value is the last digit of its draw: 41 gives 1, 18467 gives 7, 6334 gives 4
    // and 26500 gives 0.
    EXPECT_EQ(player.components[0].drawable, 1);
    EXPECT_EQ(player.components[0].texture, 7);
    EXPECT_EQ(player.components[1].drawable, 4);
    EXPECT_EQ(player.components[1].texture, 0);
    // Index 1, because one other call comes between the default clothing and the first check.
    EXPECT_EQ(outfit_calls(sim)[1].text, "is_ped_component_variation_valid(257, 0, 1, 7)");
}

// With no valid drawable anywhere the search is as long as it can get, 12 components of 100 tries,
// which shows that it doesn't spread over frames.
TEST(Outfit, OneFrameBeforeTheSearchAndOneHundredMsAfterEvenWhenNothingChanges) {
    Sim sim;
    VariationRule& rule = sim.world().variation_rule;
    for (int c = 0; c < 12; ++c) {
        rule.drawable_limit[c] = 0;
    }
    start_shift(sim);
    const auto calls = game_calls(sim, script_keybind);
    const TraceEntry* clothes = nullptr;
    std::vector<std::uint32_t> search_ticks;
    const TraceEntry* release = nullptr;
    for (const Call& call : calls) {
        if (call.text == "set_ped_default_component_variation(257)") {
            clothes = call.entry;
        } else if (call.text.rfind("is_ped_component_variation_valid", 0) == 0) {
            search_ticks.push_back(call.entry->tick);
        } else if (call.text.rfind("set_model_as_no_longer_needed", 0) == 0) {
            release = call.entry;
        }
    }
    ASSERT_TRUE(clothes && release);
    ASSERT_EQ(search_ticks.size(), 1200u);
    // The whole search lies in the one frame after the default clothing.
    EXPECT_EQ(search_ticks.front(), clothes->tick + 16);
    EXPECT_EQ(search_ticks.back(), clothes->tick + 16);
    EXPECT_GE(release->tick - search_ticks.back(), 100u);
    // The wait ends on a frame, so it may overrun 100 ms by less than one 16 ms frame.
    EXPECT_LT(release->tick - search_ticks.back(), 116u);
    EXPECT_EQ(count_calls(sim, "set_ped_component_variation"), 0u);
    EXPECT_TRUE(sim.world().entities.at(officer_ped).default_components);
}

// Three frames of loading mean four polls, at t, t+16, t+32 and t+48, with the last one true. The
// model must be set in the frame of that last poll, without a further wait.
TEST(Outfit, ModelLoadingPollsOncePerFrame) {
    Sim sim;
    find_model(sim.world(), "s_m_y_cop_01")->load_frames = 3;
    start_shift(sim);
    std::vector<std::pair<std::uint32_t, bool>> polls;
    const TraceEntry* model_change = nullptr;
    for (const Call& call : game_calls(sim, script_keybind)) {
        if (call.text.rfind("has_model_loaded", 0) == 0) {
            polls.emplace_back(call.entry->tick, call.entry->result[0] != 0);
        } else if (call.text.rfind("set_player_model", 0) == 0) {
            model_change = call.entry;
        }
    }
    ASSERT_EQ(polls.size(), 4u);
    for (std::size_t i = 0; i < polls.size(); ++i) {
        EXPECT_EQ(polls[i].first, polls[0].first + 16 * i);
        EXPECT_EQ(polls[i].second, i == 3);
    }
    ASSERT_NE(model_change, nullptr);
    EXPECT_EQ(model_change->tick, polls.back().first);
}

// The validity check fails before anything is requested, so the player keeps the old ped and
// model. The screen must still fade back in before the menu.
TEST(Outfit, UnavailableDefaultModelLeavesThePlayerAsTheyAre) {
    Sim sim;
    find_model(sim.world(), "s_m_y_cop_01")->valid = false;
    start_shift(sim);
    const std::string cop = std::to_string(hash_of("S_M_Y_Cop_01"));
    const auto texts = texts_of(game_calls(sim, script_keybind));
    const std::vector<std::string> expected_tail = {
        "get_hash_key(\"S_M_Y_Cop_01\")", "is_model_in_cdimage(" + cop + ")",
        "is_model_valid(" + cop + ")", "do_screen_fade_in(1500)"};
    // Guards the iterator arithmetic below, which needs at least four calls.
    ASSERT_GE(texts.size(), expected_tail.size());
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()), expected_tail);
    EXPECT_EQ(count_calls(sim, "request_model"), 0u);
    EXPECT_EQ(sim.world().player.ped, first_ped);
    EXPECT_EQ(sim.world().entities.at(first_ped).model, joaat("player_zero"));
}
