// The duty key commands: what each key writes and does, the command pause,
// hands-up on a target and the three service requests.
#include "duty_support.h"

#include <gtest/gtest.h>

using namespace duty_test;

namespace {

// The officer's position after a duty start with no car, spelled as the trace prints it. The F5
// and F6 expectations compare whole call texts, so both the digits and the spacing count.
const std::string station = "440.063, -981.383, 30.6897";

// Counts matches that don't overlap, since each search resumes after the end of the last match.
// The part must not be empty: an empty one is found again at the same place and the loop would not
// end.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// A bystander the player can point at.
int add_bystander(Sim& sim) {
    Entity& ped = create_entity(sim.world(), EntityKind::ped, joaat("a_m_y_downtown_01"),
                                Position{445.0f, -985.0f, 30.6f}, 0.0f);
    ped.created_by_plugin = false;
    return ped.handle;
}

// One row per key. The log text must be all that a single press appends, and the actions are
// compared in order and in full.
struct OnDutyKey {
    const char* name;
    int key;
    const char* log_text;
    std::vector<std::string> actions; // the keybind script's calls when it fires
};

class DutyKey : public testing::TestWithParam<OnDutyKey> {};

} // namespace

// Plays each key three times over: a single tap, a hold one frame too short to fire twice, and a
// hold just long enough to. Each row gets its own simulator, so incident slots start at 0 and the
// officer is ped 257.
TEST_P(DutyKey, WritesItsCodeActsAndPausesOneSecond) {
    const OnDutyKey& c = GetParam();
    Sim sim;
    ASSERT_TRUE(go_on_duty(sim)) << sim.failure();
    const std::string before = sim.log();
    // Marks the end of the trace before the press, so the calls made by the duty start stay out of
    // the comparison.
    std::size_t from = trace_size(sim);

    ASSERT_TRUE(tap_key(sim, c.key));
    // The whole log is compared, so an extra line written in that frame fails the test as much as
    // a wrong code does.
    EXPECT_EQ(sim.log(), before + c.log_text);
    EXPECT_EQ(texts_of(game_calls(sim, script_keybind, from)), c.actions);

    // Held on: the pause ends with the first frame 1000 ms or more on, where
    // the pass goes on to its end; the key is read again in the next pass, a
    // frame later. So 64 frames of holding (to +1008 ms) fire once, 65 twice.
    ASSERT_TRUE(sim.run_ms(1100));
    // Taken after the tap's own pause has run out, so the hold below begins with the command
    // ready.
    const std::string after_one = sim.log();
    ASSERT_TRUE(sim.hold_key(c.key, 64 * 16));
    // One from the tap and one from the hold. The pause ends at +1008 ms (63 frames of 16), which
    // is the 64th and last held frame; the key would be read again at +1024.
    EXPECT_EQ(occurrences(sim.log(), c.log_text), 2u);
    ASSERT_TRUE(sim.run_ms(1100));
    ASSERT_TRUE(sim.hold_key(c.key, 65 * 16));
    // Two more than before: the 65th frame, at +1024 ms, begins a new pass with the key still
    // down.
    EXPECT_EQ(occurrences(sim.log(), c.log_text), 4u);
    // The log may grow but what was already written must stay as it was.
    EXPECT_EQ(sim.log().substr(0, after_one.size()), after_one);
}

// The first three rows expect no game calls at all from the keybind script. In the other three,
// "&0->1" is the incident slot passed by address: 0 before the call, handle 1 after it. F5 and F6
// read the position before they check the slot, while F7 checks the slot first and ties its
// incident to the ped. The row names become test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    OnDuty, DutyKey,
    testing::Values(
        OnDutyKey{"F8Availability", vk_f8, log_text_kp0040, {}},
        OnDutyKey{"LeftShift", vk_lshift, log_text_kp0020, {}},
        OnDutyKey{"F9Spotlight", vk_f9, log_text_kp0070, {}},
        OnDutyKey{"F5Fire",
                  vk_f5,
                  log_text_kp0030,
                  {"player_ped_id()", "get_entity_coords(257, true)", "is_incident_valid(0)",
                   "create_incident(3, " + station + ", 4, 3, &0->1)"}},
        OnDutyKey{"F6Paramedics",
                  vk_f6,
                  log_text_kp0031,
                  {"player_ped_id()", "get_entity_coords(257, true)", "is_incident_valid(0)",
                   "create_incident(5, " + station + ", 4, 3, &0->1)"}},
        OnDutyKey{"F7Backup",
                  vk_f7,
                  log_text_kp0032,
                  {"is_incident_valid(0)", "player_ped_id()",
                   "create_incident_with_entity(7, 257, 10, 1, &0->1)", "player_id()",
                   "set_dispatch_cops_for_player(0, true)", "set_police_radar_blips(true)",
                   "set_fake_wanted_level(3)"}}),
    [](const testing::TestParamInfo<OnDutyKey>& info) { return info.param.name; });

// Gives the player both kinds of target first, so that E is stopped by the duty check and not by
// having nobody to point at.
TEST(DutyKeys, OffDutyOnlyF8Acts) {
    Sim sim;
    const int target = add_bystander(sim);
    sim.world().player.locked_on_target = target;
    sim.world().player.free_aim_target = target;
    ASSERT_TRUE(sim.run_ms(100));
    const std::size_t from = trace_size(sim);
    for (int key : {vk_lshift, vk_f9, vk_f5, vk_f6, vk_f7}) {
        ASSERT_TRUE(tap_key(sim, key));
    }
    EXPECT_TRUE(game_calls(sim, script_keybind, from).empty());
    // E asks about aiming (the key comes first in its test), then stops at
    // the duty check.
    ASSERT_TRUE(tap_key(sim, vk_e));
    // Still counted from before the five other keys. They made no calls, so this list is E's
    // alone. Neither aiming question is followed by a request for the target.
    EXPECT_EQ(texts_of(game_calls(sim, script_keybind, from)),
              (std::vector<std::string>{"player_id()", "is_player_targetting_anything(0)",
                                        "player_id()", "is_player_free_aiming(0)"}));
    EXPECT_EQ(sim.log(), log_header);
    EXPECT_EQ(sim.world().incidents.size(), 0u);
    // F8 starts the shift.
    ASSERT_TRUE(tap_key(sim, vk_f8));
    // The code is in the log by the end of the frame of the tap, before any menu is answered.
    EXPECT_EQ(sim.log(), log_header + log_text_kp0010);
}

// Shows that one pass reads the keys in order and that a command's pause holds up the keys after
// it, with F5 read later than Shift in the same pass.
TEST(DutyKeys, LeftShiftDelaysTheRestOfThePass) {
    Sim sim;
    ASSERT_TRUE(go_on_duty(sim)) << sim.failure();
    const std::string before = sim.log();
    // Both held for a frame: F5 is sampled only after Shift's pause.
    sim.set_key(vk_lshift, true);
    sim.set_key(vk_f5, true);
    ASSERT_TRUE(sim.step());
    sim.set_key(vk_lshift, false);
    sim.set_key(vk_f5, false);
    // Covers Shift's pause and a second one, so a late F5 would have shown up in the log.
    ASSERT_TRUE(sim.run_ms(2200));
    EXPECT_EQ(sim.log(), before + log_text_kp0020);
    // Held through the pause, F5 fires after it.
    sim.set_key(vk_lshift, true);
    sim.set_key(vk_f5, true);
    // Reaches the frame at +1008 ms where Shift's pause ends and F5 is read. F5 then starts a
    // pause of its own, and both keys are up long before the next pass could read them.
    ASSERT_TRUE(sim.run_ms(1010));
    sim.set_key(vk_lshift, false);
    sim.set_key(vk_f5, false);
    ASSERT_TRUE(sim.run_ms(2200));
    EXPECT_EQ(sim.log(), before + log_text_kp0020 + log_text_kp0020 + log_text_kp0030);
}

// A locked-on target and a free-aim target are handled one after the other in the same pass, each
// with its own log code, task and pause.
TEST(DutyKeys, LockedOnAndFreeAimInOnePassWriteTheCodeTwice) {
    Sim sim;
    const int locked = add_bystander(sim);
    const int aimed = add_bystander(sim);
    ASSERT_TRUE(go_on_duty(sim)) << sim.failure();
    sim.world().player.locked_on_target = locked;
    sim.world().player.free_aim_target = aimed;
    const std::string before = sim.log();
    const std::size_t from = trace_size(sim);
    // E is sampled again for the free-aim command after the first pause.
    ASSERT_TRUE(sim.hold_key(vk_e, 64 * 16));
    ASSERT_TRUE(sim.run_ms(1100));
    EXPECT_EQ(sim.log(), before + log_text_kp0060 + log_text_kp0060);
    // Handles are taken from the world, so the expected texts don't depend on the order in which
    // the peds were created.
    const std::string l = std::to_string(locked);
    const std::string a = std::to_string(aimed);
    const std::string officer = std::to_string(sim.world().player.ped);
    // The flag passed last reaches the game as its integer flags: 1.
    EXPECT_EQ(texts_of(game_calls(sim, script_keybind, from)),
              (std::vector<std::string>{"player_id()", "is_player_targetting_anything(0)",
                                        "player_id()", "get_player_target_entity(0, &0->" + l + ")",
                                        "does_entity_exist(" + l + ")", "player_ped_id()",
                                        "task_hands_up(" + l + ", 10000, " + officer + ", 0, 1)",
                                        "player_id()", "is_player_free_aiming(0)", "player_id()",
                                        "get_entity_player_is_free_aiming_at(0, &0->" + a + ")",
                                        "does_entity_exist(" + a + ")", "player_ped_id()",
                                        "task_hands_up(" + a + ", 10000, " + officer + ", 0, 1)"}));
    EXPECT_EQ(sim.world().entities.at(locked).hands_up_facing, sim.world().player.ped);
    EXPECT_EQ(sim.world().entities.at(aimed).hands_up_ms, 10000);
}

TEST(DutyKeys, ENoTargetWritesNothing) {
    Sim sim;
    ASSERT_TRUE(go_on_duty(sim)) << sim.failure();
    const std::string before = sim.log();
    const std::size_t from = trace_size(sim);
    ASSERT_TRUE(tap_key(sim, vk_e));
    // A few more frames, so that a write or task coming after the frame of the tap would be caught
    // too.
    ASSERT_TRUE(sim.run_ms(100));
    EXPECT_EQ(sim.log(), before);
    EXPECT_EQ(count_calls(sim, "task_hands_up", -1, from), 0u);
}

// The player still holds the handle of a deleted ped. The code is logged because there is a
// target; the task depends on the entity existing, so it is not given.
TEST(DutyKeys, ETargetThatNoLongerExistsIsLoggedButGetsNoTask) {
    Sim sim;
    const int target = add_bystander(sim);
    ASSERT_TRUE(go_on_duty(sim)) << sim.failure();
    sim.world().player.locked_on_target = target;
    delete_entity(sim.world(), target);
    const std::string before = sim.log();
    ASSERT_TRUE(tap_key(sim, vk_e));
    EXPECT_EQ(sim.log(), before + log_text_kp0060);
    EXPECT_EQ(count_calls(sim, "task_hands_up"), 0u);
}

// What the second F5 press must call, depending on whether the first incident is still running.
struct SecondFire {
    const char* name;
    bool first_still_valid;
    std::vector<std::string> second;
};

class DutyKeysFireTwice : public testing::TestWithParam<SecondFire> {};

// Both presses use one slot. The second request must leave its handle, 2, in the slot and no valid
// first incident behind it.
TEST_P(DutyKeysFireTwice, SlotNamesTheNewestIncident) {
    const SecondFire& c = GetParam();
    Sim sim;
    ASSERT_TRUE(go_on_duty(sim)) << sim.failure();
    ASSERT_TRUE(tap_command(sim, vk_f5));
    // Set by hand, so the case doesn't depend on how long the simulator keeps an incident going.
    sim.world().incidents.at(1).valid = c.first_still_valid;
    const std::size_t from = trace_size(sim);
    ASSERT_TRUE(tap_command(sim, vk_f5));
    EXPECT_EQ(texts_of(game_calls(sim, script_keybind, from)), c.second);
    // Holds in both cases: the incident was either deleted by the second press or over before it.
    // A deleted incident stays in the map with its valid flag cleared, so the lookup still finds
    // it.
    EXPECT_FALSE(sim.world().incidents.at(1).valid);
    EXPECT_TRUE(sim.world().incidents.at(2).valid);
    EXPECT_EQ(sim.world().incidents.at(2).service, 3);
}

// The rows differ in one call: delete_incident(1) is made when the old incident is still valid and
// left out when it is over. "&1->2" shows the slot going in with the old handle and out with the
// new.
INSTANTIATE_TEST_SUITE_P(
    F5, DutyKeysFireTwice,
    testing::Values(
        SecondFire{"FirstStillValid",
                   true,
                   {"player_ped_id()", "get_entity_coords(257, true)", "is_incident_valid(1)",
                    "delete_incident(1)", "create_incident(3, " + station + ", 4, 3, &1->2)"}},
        SecondFire{"FirstAlreadyOver",
                   false,
                   {"player_ped_id()", "get_entity_coords(257, true)", "is_incident_valid(1)",
                    "create_incident(3, " + station + ", 4, 3, &1->2)"}}),
    [](const testing::TestParamInfo<SecondFire>& info) { return info.param.name; });

TEST(DutyKeys, ServiceRequestsPostTheirNotification) {
    Sim sim;
    ASSERT_TRUE(go_on_duty(sim)) << sim.failure();
    const struct {
        int key;
        const char* text;
    } requests[] = {{vk_f5, "Fire and Rescue requested"},
                    {vk_f6, "Paramedics requested"},
                    {vk_f7, "Backup requested"}};
    for (const auto& request : requests) {
        ASSERT_TRUE(tap_key(sim, request.key));
        // The text is looked for in the frame after the one that read the key.
        ASSERT_TRUE(sim.step());
        EXPECT_TRUE(drawn_now(sim, request.text)) << request.text;
        // Lets the command pause end, or the next key's tap would fall inside it and go unread.
        ASSERT_TRUE(sim.run_ms(1100));
    }
}

// A second press replaces the deadline instead of adding another. With presses about 5 s apart,
// the level must outlast the first deadline and end about 25 s after the first press.
TEST(DutyKeys, F7AgainExtendsTheFakeWantedLevel) {
    Sim sim;
    ASSERT_TRUE(go_on_duty(sim)) << sim.failure();
    ASSERT_TRUE(tap_key(sim, vk_f7));
    const std::uint32_t first = sim.now();
    ASSERT_TRUE(sim.run_ms(5000));
    const std::size_t from = trace_size(sim);
    ASSERT_TRUE(tap_key(sim, vk_f7));
    const std::uint32_t second = sim.now();
    EXPECT_EQ(texts_of(game_calls(sim, script_keybind, from))[0], "is_incident_valid(1)");
    EXPECT_EQ(texts_of(game_calls(sim, script_keybind, from))[1], "delete_incident(1)");

    // Still level 3 past the first press's 20 s; back to 0 after the second's.
    ASSERT_TRUE(sim.run_ms(first + 20000 + 100 - sim.now()));
    EXPECT_EQ(sim.world().police.fake_wanted_level, 3);
    ASSERT_TRUE(sim.run_ms(second + 20000 + 100 - sim.now()));
    EXPECT_EQ(sim.world().police.fake_wanted_level, 0);
    // One reset for two presses: the first deadline leaves no call of its own.
    EXPECT_EQ(count_calls(sim, "set_fake_wanted_level", script_duty_watch), 1u);
}

struct FakeWantedEnd {
    const char* name;
    std::uint32_t press_tick;
};

class DutyKeysFakeWantedEnd : public testing::TestWithParam<FakeWantedEnd> {};

// The level ends in the first frame whose tick lies strictly after the
// deadline: with 16 ms frames a deadline 20000 ms on is itself a frame tick,
// so the end comes one frame after it, also across the clock's wrap.
TEST_P(DutyKeysFakeWantedEnd, OnTheFirstFrameAfterTheDeadlineNotOnIt) {
    const FakeWantedEnd& c = GetParam();
    SimOptions options;
    // Starts 1200 frames (19200 ms) ahead of the press, a whole number of frames, so that a frame
    // falls exactly on the press tick.
    options.start_tick = c.press_tick - 16 * 1200;
    Sim sim(options);
    ASSERT_TRUE(go_on_duty(sim)) << sim.failure();
    // The duty start must leave at least a frame to spare. Past that point the loop below, which
    // waits for an exact tick, would have to run round the whole clock.
    ASSERT_LT(sim.now() - options.start_tick, 16u * 1199);
    // Stops one frame short, because the tap itself steps the frame that must land on the press
    // tick.
    while (sim.now() + 16 != c.press_tick) {
        ASSERT_TRUE(sim.step());
    }
    ASSERT_TRUE(tap_key(sim, vk_f7));
    ASSERT_EQ(sim.now(), c.press_tick);
    ASSERT_EQ(count_calls(sim, "set_fake_wanted_level", script_keybind), 1u);

    // Unsigned, so it wraps with the clock. 20000 ms is exactly 1250 frames, which lets the loop
    // wait for equality; a comparison by size would fail across the wrap.
    const std::uint32_t deadline = c.press_tick + 20000;
    while (sim.now() != deadline) {
        ASSERT_TRUE(sim.step());
    }
    EXPECT_EQ(sim.world().police.fake_wanted_level, 3) << "not on the deadline";
    ASSERT_TRUE(sim.step());
    EXPECT_EQ(sim.world().police.fake_wanted_level, 0) << "on the frame after it";
    const auto ends = game_calls(sim, script_duty_watch);
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back().text, "set_fake_wanted_level(0)");
    EXPECT_EQ(ends.back().entry->tick, deadline + 16);
    // Once over, nothing more is pending.
    ASSERT_TRUE(sim.run_ms(500));
    EXPECT_EQ(count_calls(sim, "set_fake_wanted_level", script_duty_watch), 1u);
}

// The second row presses 10000 ms before the wrap, so its deadline is tick 10000. The third
// presses 20000 ms before it, so its deadline is tick 0, which must still count as a pending
// deadline.
INSTANTIATE_TEST_SUITE_P(
    Ticks, DutyKeysFakeWantedEnd,
    testing::Values(FakeWantedEnd{"Ordinary", 200000},
                    FakeWantedEnd{"DeadlinePastTheWrap", 0xFFFFFFFFu - 10000 + 1},
                    FakeWantedEnd{"DeadlineExactlyZero", 0xFFFFFFFFu - 20000 + 1}),
    [](const testing::TestParamInfo<FakeWantedEnd>& info) { return info.param.name; });
