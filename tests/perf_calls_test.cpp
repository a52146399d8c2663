// Calls into the host per frame: exactly the native calls the specified steps
// make, each one nativeInit, a nativePush64 per argument and a nativeCall, and
// one scriptWait per script that runs. The expected figures are worked out by
// hand, step by step, in docs/performance.md.
#include "perf_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace perf_test;

namespace {

struct FrameCase {
    const char* name;
    std::function<bool(Sim&)> reach;
    FrameCalls expected;
    // Whether the measured frame is one the callout script runs in (once
    // every 500 ms; every frame while its offer is open).
    bool callout_runs = false;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

// Off duty, the duty watch asks for the player's ped twice (does it exist, is
// it dead) and every script waits once: 4 natives, 2 arguments, 4 waits.
constexpr FrameCalls idle_off_duty{4, 2, 4, 4};
// On duty, what every frame costs besides the keybind script: the radar blips
// renewed (1 native, 1 argument), two status texts (10 natives, 24 arguments
// each), the wanted level asked for (2 natives, 1 argument), three waits.
constexpr FrameCalls on_duty_others{27, 52, 27, 3};
constexpr FrameCalls keybind_idle{0, 0, 0, 1};
constexpr FrameCalls idle_on_duty = on_duty_others + keybind_idle;
// A third text, the notification (10, 24), and the spotlight: the player's
// ped, its position (2 arguments), the light (14 arguments).
constexpr FrameCalls spotlight_and_notification = idle_on_duty + FrameCalls{13, 40, 13, 0};
// Fifteen menu lines of 21 natives and 56 arguments each, then the frame's wait.
constexpr FrameCalls officer_menu = on_duty_others + FrameCalls{15 * 21, 15 * 56, 15 * 21, 1};
// The offer, on the callout script: the screen size (1 native, 2 arguments)
// and three menu lines, then its wait.
constexpr FrameCalls callout_offer =
    idle_on_duty + FrameCalls{1 + 3 * 21, 2 + 3 * 56, 1 + 3 * 21, 1};
// One pass of the callout's watch: is the driver there, is it dead, is the
// player dead (3 natives after a fresh ped, 3 arguments), the four settings
// (4 natives, 10 arguments), the 500 ms wait.
constexpr FrameCalls callout_watch_pass = idle_on_duty + FrameCalls{8, 13, 8, 1};

class PerFrameCalls : public testing::TestWithParam<FrameCase> {};

TEST_P(PerFrameCalls, AreExactlyTheSpecifiedOnes) {
    const FrameCase& c = GetParam();
    Sim sim;
    ASSERT_TRUE(c.reach(sim)) << sim.failure();
    const auto next_measured_frame =
        c.callout_runs ? run_until_callout_runs : run_until_callout_sleeps;
    ASSERT_TRUE(next_measured_frame(sim)) << sim.failure();
    bool ok = true;
    const FrameCalls frame = step_counted(sim, ok);
    ASSERT_TRUE(ok) << sim.failure();
    EXPECT_EQ(frame, c.expected);
    // Frames of the same situation cost the same.
    ASSERT_TRUE(next_measured_frame(sim)) << sim.failure();
    EXPECT_EQ(step_counted(sim, ok), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PerFrameCalls,
    testing::Values(
        FrameCase{"IdleOffDuty", [](Sim& sim) { return sim.run_ms(1000); }, idle_off_duty},
        FrameCase{"IdleOnDuty", go_on_duty, idle_on_duty},
        FrameCase{"SpotlightAndNotification",
                  [](Sim& sim) {
                      return go_on_duty(sim) && tap_command(sim, vk_f9) && tap_command(sim, vk_f5);
                  },
                  spotlight_and_notification},
        FrameCase{"OfficerMenu", [](Sim& sim) { return open_officer_menu(sim) && sim.run_ms(100); },
                  officer_menu},
        FrameCase{"CalloutOffer", open_callout_offer, callout_offer, true},
        FrameCase{"CalloutWatchPass", watch_callout, callout_watch_pass, true}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// The worst outfit search: no combination is valid, so each of the 12
// components makes all 100 attempts, each the player's ped and one validity
// test, in one frame, followed by the 100 ms wait.
TEST(PerFrameCalls, OutfitSearchWithNoValidCombination) {
    Sim sim;
    for (int component = 0; component < 12; ++component) {
        sim.world().variation_rule.drawable_limit[component] = 0;
    }
    ASSERT_TRUE(tap_key(sim, vk_f8)) << sim.failure();
    for (int frame = 0; frame < 500; ++frame) {
        const bool callout_runs = wakes_next_frame(sim, script_callout);
        const std::size_t from = sim.trace().entries.size();
        bool ok = true;
        const FrameCalls calls = step_counted(sim, ok);
        ASSERT_TRUE(ok) << sim.failure();
        if (calls_of(sim, "is_ped_component_variation_valid", from) == 0) {
            continue;
        }
        EXPECT_EQ(calls_of(sim, "is_ped_component_variation_valid", from), 1200u);
        const FrameCalls search{2400, 4800, 2400, 1};
        const FrameCalls callout_wait{0, 0, 0, callout_runs ? 1u : 0u};
        const FrameCalls expected = on_duty_others + search + callout_wait;
        EXPECT_EQ(calls, expected);
        return;
    }
    FAIL() << "no outfit search within 500 frames";
}

} // namespace
