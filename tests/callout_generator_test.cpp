// The callout generator's minute and the Accept/Decline offer, run in the
// simulator with the harness plugin: F10 puts the officer on duty and
// available, F11 makes the officer unavailable.
#include "callout_support.h"

using namespace callout_test;

namespace {

// Runs until the offer shows; false if it doesn't within ms.
bool until_offer(Sim& sim, std::uint32_t ms) {
    return run_until(
        sim, [&] { return offer_showing(sim); }, ms);
}

} // namespace

// The minute counts from the check, not from the key press: the officer goes on duty at 101024, is
// found at 101040 and gets the offer at 161040. Frames are 16 ms, so a 500 ms idle takes 32 of
// them, 512 ms.
TEST(CalloutGenerator, OfferComesAMinuteAfterTheCheckThatFoundTheOfficerAvailable) {
    Sim sim(harness_options());
    // Idle checks every 500 ms, rounded up to whole frames: 100016, 100528,
    // 101040, ...
    ASSERT_TRUE(sim.run_ms(1008)) << sim.failure();
    ASSERT_EQ(sim.now(), 101008u);
    ASSERT_TRUE(tap_key(sim, vk_on_duty_available)); // frame 101024, between two checks
    ASSERT_TRUE(sim.run_ms(60000));
    ASSERT_EQ(sim.now(), 161024u);
    EXPECT_FALSE(offer_showing(sim));
    // The generator logs when it makes the offer, not when it starts the minute.
    EXPECT_EQ(sim.log(), "");

    ASSERT_TRUE(sim.step()); // 101040 + 60000
    EXPECT_TRUE(offer_showing(sim));
    EXPECT_EQ(sim.log(), generating);
}

// Availability decides whether the minute starts, and losing it halfway doesn't cancel the offer,
// due at 100016 + 60000 = 160016.
TEST(CalloutGenerator, OfficerWhoTurnsUnavailableDuringTheMinuteStillGetsTheOffer) {
    Sim sim(harness_options());
    ASSERT_TRUE(tap_key(sim, vk_on_duty_available)); // the check at 100016 finds it
    ASSERT_TRUE(sim.run_ms(30000));
    ASSERT_TRUE(tap_key(sim, vk_unavailable));
    // Stops at 160000, the last frame before the offer is due, so that the single step below pins
    // the exact frame.
    ASSERT_TRUE(sim.run_ms(160000 - sim.now()));
    EXPECT_FALSE(offer_showing(sim));

    ASSERT_TRUE(sim.step());
    EXPECT_EQ(sim.now(), 160016u);
    EXPECT_TRUE(offer_showing(sim));
    // The status line of the same frame shows the officer unavailable.
    bool unavailable_drawn = false;
    for (const TextCommand& text : sim.world().screen.current.texts) {
        unavailable_drawn = unavailable_drawn || text.text == "Unavailable";
    }
    EXPECT_TRUE(unavailable_drawn);
}

TEST(CalloutGenerator, NextOfferComesSixtyAndAHalfSecondsAfterADecline) {
    Sim sim(harness_options());
    ASSERT_TRUE(tap_key(sim, vk_on_duty_available));
    ASSERT_TRUE(until_offer(sim, 61000)) << sim.failure();
    ASSERT_TRUE(press_menu_key(sim, vk_numpad2, 0));
    // The menu draws its highlighted item last, so the last text tells which choice select would
    // take. This relies on the menu being drawn after the status lines.
    ASSERT_EQ(last_text(sim), "Decline");

    // The key is held until the answer is logged, because run_menu reads the keys only when its
    // 150 ms input window has ended, and a shorter press could fall between two reads.
    sim.set_key(vk_space, true);
    ASSERT_TRUE(run_until(
        sim, [&] { return log_has(sim, no); }, menu_window_ms));
    sim.set_key(vk_space, false);
    const std::uint32_t declined = sim.now();
    EXPECT_EQ(sim.log(), generating + no);

    // 500 ms idle, rounded up to a frame, then the minute.
    ASSERT_TRUE(sim.run_ms(60496));
    EXPECT_EQ(count_of(sim.log(), generating), 1u);
    EXPECT_FALSE(offer_showing(sim));
    ASSERT_TRUE(sim.step());
    EXPECT_EQ(sim.now() - declined, 60512u);
    EXPECT_EQ(sim.log(), generating + no + generating);
    EXPECT_TRUE(offer_showing(sim));
}

TEST(CalloutGenerator, NoOfferWhileACalloutRunsAndTheNextAMinuteAfterItEnds) {
    Sim sim(harness_options());
    ASSERT_TRUE(tap_key(sim, vk_on_duty_available));
    ASSERT_TRUE(until_offer(sim, 61000)) << sim.failure();
    ASSERT_TRUE(press_menu_key(sim, vk_space, 0));
    ASSERT_TRUE(log_has(sim, yes));

    // Three minutes leave room for two more rounds of 60512 ms, so a generator that kept going
    // during the callout would have logged again.
    ASSERT_TRUE(sim.run_ms(180000)) << sim.failure();
    EXPECT_EQ(count_of(sim.log(), generating), 1u);
    EXPECT_EQ(count_of(sim.log(), c1_0030), 0u);

    // The driver's handle is taken from the recorded result of the call that created it; it stays
    // 0 if no such call was made.
    int driver = 0;
    for (const TraceEntry* call : callout_calls(sim)) {
        if (std::string(call->native->name) == "create_random_ped_as_driver") {
            driver = static_cast<int>(call->result[0]);
        }
    }
    kill_entity(sim.world(), driver);
    // The callout notices the death at its next watch pass. Passes are 512 ms apart, so 600 ms is
    // enough for one.
    ASSERT_TRUE(run_until(
        sim, [&] { return log_has(sim, c1_0030); }, 600));
    const std::uint32_t ended = sim.now();

    ASSERT_TRUE(sim.run_ms(60496));
    EXPECT_EQ(count_of(sim.log(), generating), 1u);
    ASSERT_TRUE(sim.step());
    EXPECT_EQ(sim.now() - ended, 60512u);
    EXPECT_EQ(count_of(sim.log(), generating), 2u);
    EXPECT_TRUE(offer_showing(sim));
}

// Two 250-pixel choices side by side: Accept centred, Decline to its left, the
// title at the left edge two thirds down. Highlighted Accept is drawn last.
TEST(CalloutOffer, LaysOutTitleAndChoicesFromTheScreenSize) {
    // The expected pixels follow draw_horizontal. For 1920 x 1080 the title is at 2 * (1080 / 3) =
    // 720 and the items 100 lower at 820; Accept starts at 960 - 125 = 835 and Decline 250 further
    // left at 585.
    const struct {
        int w, h;
        float title_top, item_top, accept_left, decline_left;
    } screens[] = {{1920, 1080, 720, 820, 835, 585}, {1366, 768, 512, 612, 558, 308}};
    for (const auto& s : screens) {
        SimOptions options = harness_options();
        options.canvas_w = options.screen_w = s.w;
        options.canvas_h = options.screen_h = s.h;
        Sim sim(options);
        ASSERT_TRUE(tap_key(sim, vk_on_duty_available));
        ASSERT_TRUE(until_offer(sim, 61000)) << sim.failure();

        const float w = static_cast<float>(s.w);
        const float h = static_cast<float>(s.h);
        // Repeats the text position formula of draw_menu_line, so a change to its constants must
        // be made here too.
        auto text_y = [&](float top, float margin) {
            return top / h + 0.00278f + margin / h - 0.005f;
        };
        std::vector<TextCommand> menu;
        // The status lines are in the same frame and are filtered out. The drawing order is kept,
        // so the indexes below also check which text is drawn first.
        for (const TextCommand& text : sim.world().screen.current.texts) {
            if (text.text == offer_title || text.text == "Accept" || text.text == "Decline") {
                menu.push_back(text);
            }
        }
        ASSERT_EQ(menu.size(), 3u) << s.w;
        EXPECT_EQ(menu[0].text, offer_title);
        // The indents 5, 9 and 7 and the margins 15, 9 and 11 belong to the title, the plain item
        // and the highlighted item.
        EXPECT_FLOAT_EQ(menu[0].x, 5.0f / w);
        EXPECT_NEAR(menu[0].y, text_y(s.title_top, 15.0f), 1e-6);
        EXPECT_EQ(menu[1].text, "Decline");
        EXPECT_FLOAT_EQ(menu[1].x, (s.decline_left + 9.0f) / w);
        EXPECT_NEAR(menu[1].y, text_y(s.item_top, 9.0f), 1e-6);
        EXPECT_EQ(menu[2].text, "Accept");
        EXPECT_FLOAT_EQ(menu[2].x, (s.accept_left + 7.0f) / w);
        EXPECT_NEAR(menu[2].y, text_y(s.item_top, 11.0f), 1e-6);
    }
}

TEST(CalloutOffer, UpAndDownEachToggleTheHighlight) {
    Sim sim(harness_options());
    ASSERT_TRUE(tap_key(sim, vk_on_duty_available));
    ASSERT_TRUE(until_offer(sim, 61000)) << sim.failure();
    EXPECT_EQ(last_text(sim), "Accept");
    // With two items each direction is tried both with and without wrapping: Down goes 0, 1, 0 and
    // Up goes 0, 1, 0.
    const int moves[] = {vk_numpad2, vk_numpad2, vk_numpad8, vk_numpad8};
    const char* highlighted[] = {"Decline", "Accept", "Decline", "Accept"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(press_menu_key(sim, moves[i], 0));
        EXPECT_EQ(last_text(sim), highlighted[i]) << "move " << i;
    }
    // Moving the highlight answers nothing, so the log still holds just the offer.
    EXPECT_EQ(sim.log(), generating);
}

// Back confirms like select, so the offer can't be waved away unanswered.
TEST(CalloutOffer, BackAcceptsTheHighlightedChoice) {
    Sim sim(harness_options());
    ASSERT_TRUE(tap_key(sim, vk_on_duty_available));
    ASSERT_TRUE(until_offer(sim, 61000)) << sim.failure();
    ASSERT_TRUE(press_menu_key(sim, vk_back, 0));
    // Only the start of the log is compared, because the accepted callout goes on to write lines
    // of its own.
    EXPECT_EQ(sim.log().substr(0, generating.size() + yes.size()), generating + yes);
}

TEST(CalloutOffer, SelectWithUpConfirmsWithoutMoving) {
    Sim sim(harness_options());
    ASSERT_TRUE(tap_key(sim, vk_on_duty_available));
    ASSERT_TRUE(until_offer(sim, 61000)) << sim.failure();
    // Both keys are down when the menu reads them. run_menu tests select before up, so Accept is
    // confirmed; if the move came first, the highlight would wrap to Decline.
    sim.set_key(vk_numpad8, true);
    sim.set_key(vk_space, true);
    ASSERT_TRUE(run_until(
        sim, [&] { return log_has(sim, yes); }, menu_window_ms));
    sim.set_key(vk_numpad8, false);
    sim.set_key(vk_space, false);
    // One sound for the select, none for a move.
    EXPECT_EQ(sim.world().screen.current.sounds.size(), 1u);
    EXPECT_EQ(count_of(sim.log(), no), 0u);
}
