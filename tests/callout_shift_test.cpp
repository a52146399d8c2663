// Callouts in a shift played as a player would: F8 and the duty menus to go on
// duty, F8 again to become available, the offer answered with the menu keys.
// The duty start's outfit draws from the same generator, so these tests check
// ranges, not values.
#include "callout_support.h"

#include <cmath>
#include <string>
#include <vector>

using namespace callout_test;

namespace {

// The generator's idle checks fall every 500 ms, rounded up to whole frames,
// from its first pass at 100016 until its first offer.
constexpr std::uint32_t first_check = 100016;
constexpr std::uint32_t check_interval = 512;

const std::string available_line = log_text_kp0040;

// On duty with the first patrol car and no partners, then F8 held until
// availability toggles. Returns the tick of that toggle, 0 if the shift
// didn't start.
std::uint32_t go_on_duty_and_available(Sim& sim) {
    if (!go_on_duty_choosing(sim, {.partners = 0, .patrol_car = true})) {
        return 0;
    }
    sim.set_key(vk_f8, true);
    const bool toggled = run_until(
        sim, [&] { return log_has(sim, available_line); }, 5000);
    sim.set_key(vk_f8, false);
    return toggled ? sim.now() : 0;
}

std::uint32_t next_check_from(std::uint32_t tick) {
    return first_check +
           (tick - first_check + check_interval - 1) / check_interval * check_interval;
}

const TraceEntry* last_call(Sim& sim, const std::string& name) {
    const TraceEntry* found = nullptr;
    for (const TraceEntry* call : callout_calls(sim)) {
        if (call->native->name == name) {
            found = call;
        }
    }
    return found;
}

// The log from the officer's availability on.
std::string log_since_available(Sim& sim) {
    const std::string log = sim.log();
    const std::size_t at = log.rfind(available_line);
    return at == std::string::npos ? log : log.substr(at + available_line.size());
}

// Holds the command key until its log line is written (after any command
// pause still running).
bool command(Sim& sim, int key, const std::string& line) {
    const std::size_t before = count_of(sim.log(), line);
    sim.set_key(key, true);
    const bool done = run_until(
        sim, [&] { return count_of(sim.log(), line) > before; }, 2000);
    sim.set_key(key, false);
    return done;
}

bool accept_offer(Sim& sim) {
    sim.set_key(vk_space, true);
    const bool accepted = run_until(
        sim, [&] { return log_has(sim, c1_0020); }, 1000);
    sim.set_key(vk_space, false);
    return accepted && sim.run_ms(1000);
}

} // namespace

TEST(CalloutShift, AcceptedCalloutSpawnsASubjectNearThePlayerAndEndsWhenItIsKilled) {
    Sim sim;
    const std::uint32_t available = go_on_duty_and_available(sim);
    ASSERT_NE(available, 0u) << sim.failure();
    ASSERT_TRUE(command(sim, vk_f5, log_text_kp0030)); // the officer's own request
    const std::uint32_t offered = next_check_from(available) + 60000;
    ASSERT_TRUE(sim.run_ms(offered - 16 - sim.now()));
    EXPECT_FALSE(offer_showing(sim));
    ASSERT_TRUE(sim.step());
    ASSERT_EQ(sim.now(), offered);
    ASSERT_TRUE(offer_showing(sim));

    ASSERT_TRUE(accept_offer(sim)) << sim.failure();
    const TraceEntry& offset = *last_call(sim, "get_offset_from_entity_in_world_coords");
    const float dx = decode_float(offset.args[1]);
    const float dy = decode_float(offset.args[2]);
    EXPECT_TRUE(dx >= -200.0f && dx <= 199.0f && dx == std::floor(dx)) << dx;
    EXPECT_TRUE(dy >= -200.0f && dy <= 199.0f && dy == std::floor(dy)) << dy;
    EXPECT_EQ(decode_float(offset.args[3]), 0.0f);

    World& world = sim.world();
    const int vehicle = static_cast<int>(last_call(sim, "create_vehicle")->result[0]);
    const int driver = static_cast<int>(last_call(sim, "create_random_ped_as_driver")->result[0]);
    const int blip = static_cast<int>(last_call(sim, "add_blip_for_entity")->result[0]);
    ASSERT_NE(vehicle, 0);
    ASSERT_NE(driver, 0);
    // Within 200 m either way of the officer, plus half the 50 m road spacing.
    const Position car = world.entities.at(vehicle).position;
    const Position officer = player_ped(world).position;
    EXPECT_LE(std::fabs(car.x - officer.x), 226.0f);
    EXPECT_LE(std::fabs(car.y - officer.y), 201.0f);
    const Entity& subject = world.entities.at(driver);
    EXPECT_EQ(subject.vehicle, vehicle);
    ASSERT_EQ(subject.weapons.size(), 1u);
    EXPECT_TRUE(subject.weapons[0].weapon == joaat("WEAPON_PISTOL") ||
                subject.weapons[0].weapon == joaat("WEAPON_SMG"));
    EXPECT_EQ(subject.weapons[0].ammunition, 1000);
    EXPECT_GE(subject.combat_ability, 0);
    EXPECT_LE(subject.combat_ability, 99);
    EXPECT_TRUE(subject.wandering);
    EXPECT_EQ(world.relationships.size(), 2u);

    // Watched every half second while it lives.
    const TraceEntry* watched = last_call(sim, "native_340e61de");
    ASSERT_NE(watched, nullptr);
    ASSERT_TRUE(sim.run_ms(512));
    EXPECT_EQ(last_call(sim, "native_340e61de")->tick - watched->tick, 512u);

    ASSERT_TRUE(command(sim, vk_f7, log_text_kp0032)); // backup during the callout
    kill_entity(world, driver);
    ASSERT_TRUE(run_until(
        sim, [&] { return log_has(sim, c1_0030); }, 600));
    EXPECT_EQ(log_since_available(sim),
              log_text_kp0030 + generating + yes + c1_0010 + c1_0020 + log_text_kp0032 + c1_0030);
    EXPECT_TRUE(world.blips.at(blip).removed);
    EXPECT_TRUE(world.entities.at(driver).released);
    EXPECT_FALSE(world.entities.at(vehicle).released);
    // The officer's own requests are left alone at the callout's end.
    ASSERT_EQ(world.incidents.size(), 2u);
    for (const auto& [id, incident] : world.incidents) {
        EXPECT_TRUE(incident.valid) << "incident " << id;
    }

    ASSERT_TRUE(run_until(
        sim, [&] { return offer_showing(sim); }, 60600));
    EXPECT_EQ(count_of(sim.log(), generating), 2u);
}

TEST(CalloutShift, DeclinedOfferIsFollowedByTheNextAboutAMinuteLater) {
    Sim sim;
    ASSERT_NE(go_on_duty_and_available(sim), 0u) << sim.failure();
    ASSERT_TRUE(run_until(
        sim, [&] { return offer_showing(sim); }, 61000));
    ASSERT_TRUE(press_menu_key(sim, vk_numpad8, 0));
    ASSERT_EQ(last_text(sim), "Decline");
    sim.set_key(vk_numpad5, true);
    ASSERT_TRUE(run_until(
        sim, [&] { return log_has(sim, no); }, menu_window_ms));
    sim.set_key(vk_numpad5, false);
    const std::uint32_t declined = sim.now();

    ASSERT_TRUE(run_until(
        sim, [&] { return offer_showing(sim); }, 61000));
    EXPECT_EQ(sim.now() - declined, 60512u);
    EXPECT_EQ(log_since_available(sim), generating + no + generating);
    EXPECT_EQ(last_call(sim, "create_vehicle"), nullptr);
}

TEST(CalloutShift, PlayersDeathEndsTheCalloutAndTheNextShiftGetsOffersAgain) {
    Sim sim;
    ASSERT_NE(go_on_duty_and_available(sim), 0u) << sim.failure();
    ASSERT_TRUE(run_until(
        sim, [&] { return offer_showing(sim); }, 61000));
    ASSERT_TRUE(press_menu_key(sim, vk_back, 0)); // back accepts
    ASSERT_TRUE(sim.run_ms(1000));
    const int vehicle = static_cast<int>(last_call(sim, "create_vehicle")->result[0]);
    const int driver = static_cast<int>(last_call(sim, "create_random_ped_as_driver")->result[0]);
    const int blip = static_cast<int>(last_call(sim, "add_blip_for_entity")->result[0]);

    World& world = sim.world();
    kill_player(world);
    ASSERT_TRUE(run_until(
        sim, [&] { return log_has(sim, c1_0030); }, 600));
    EXPECT_EQ(log_since_available(sim), generating + yes + c1_0010 + c1_0020 + c1_0030);
    EXPECT_TRUE(world.blips.at(blip).removed);
    EXPECT_TRUE(world.entities.at(driver).released);
    EXPECT_FALSE(world.entities.at(vehicle).released);
    EXPECT_FALSE(world.entities.at(vehicle).deleted);

    // Back to life before the generator's next check, the officer is off
    // duty: no offers, however long.
    revive_player(world);
    ASSERT_TRUE(sim.run_ms(65000));
    EXPECT_EQ(count_of(sim.log(), generating), 1u);

    // A new shift keeps the availability, so offers come without F8 again.
    ASSERT_TRUE(tap_key(sim, vk_f8));
    ASSERT_TRUE(answer_menu(sim, "Select Officer", 0, vk_back));
    ASSERT_TRUE(run_until(
        sim, [&] { return offer_showing(sim); }, 61000))
        << sim.failure();
    EXPECT_EQ(count_of(sim.log(), generating), 2u);
    EXPECT_EQ(count_of(sim.log(), available_line), 1u);
}

// The minute is not checked again at its end: an officer who died during it,
// and is off duty by then, still gets the offer.
TEST(CalloutShift, OfficerWhoDiesDuringTheMinuteStillGetsTheOffer) {
    Sim sim;
    const std::uint32_t available = go_on_duty_and_available(sim);
    ASSERT_NE(available, 0u) << sim.failure();
    const std::uint32_t offered = next_check_from(available) + 60000;
    ASSERT_TRUE(sim.run_ms(20000));
    kill_player(sim.world());
    ASSERT_TRUE(sim.run_ms(3000));
    revive_player(sim.world());
    ASSERT_TRUE(sim.run_ms(offered - sim.now()));
    ASSERT_EQ(sim.now(), offered);
    EXPECT_TRUE(offer_showing(sim));
    EXPECT_FALSE(drawn_now(sim, banner_line_text)); // off duty: no status lines
}
