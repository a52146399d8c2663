// The status lines shown on duty and the timed notification.
#include "ui_support.h"

namespace {

// The status lines and the notification are told apart by where they sit.
const TextCommand* text_at(const FrameDrawing& frame, float y) {
    // The comparison is exact, so a text is found only if its y equals the float it is looked up
    // with. If several texts share a height, the first one in the frame's list is returned.
    for (const TextCommand& text : frame.texts) {
        if (text.y == y) {
            return &text;
        }
    }
    // Callers read null as "that line was not drawn in this frame".
    return nullptr;
}

// text_at compares with ==, so these values must equal the floats the lines are drawn with, and
// must differ from one another, or one line would be taken for another.
constexpr float banner_y = 0.95f;
constexpr float availability_y = 0.015f;
constexpr float notification_y = 0.9f;

// A missing notification and one with empty text both give "", so a frame can be checked against a
// single string. It also means a test has to post non-empty text to see it.
std::string notification_in(Sim& sim, std::uint64_t frame) {
    const TextCommand* text = text_at(frame_of(sim, frame), notification_y);
    return text != nullptr ? text->text : "";
}

// Actions are assigned by index, which does not grow the target, so setup.actions must already
// have room for the whole list. action_count tells how many entries count; an empty list gives 0.
UiPluginSetup hud_setup(bool on_duty, std::vector<UiAction> actions) {
    UiPluginSetup setup;
    setup.on_duty = on_duty;
    setup.action_count = static_cast<int>(actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        setup.actions[i] = actions[i];
    }
    return setup;
}

// The last field is the duration here, while the set_on_duty entries below put 1 or 0 in the same
// place.
UiAction notify(int frame, const char* text, int duration_ms) {
    return {frame, UiActionKind::notify, text, duration_ms};
}

// Status lines and notification are expected to use the same ten calls, differing in text, scale,
// colour and position. The order is part of the expectation: style first, then begin, text and
// end. `colour` must hold four values, as it is indexed from 0 to 3.
std::vector<std::string> hud_text_calls(const char* text, float scale, float size,
                                        std::vector<int> colour, float x, float y) {
    const std::string z = slot_int(0);
    return {"set_text_font(" + z + ")",
            "set_text_scale(" + slot_float(scale) + ", " + slot_float(size) + ")",
            "set_text_colour(" + slot_int(colour[0]) + ", " + slot_int(colour[1]) + ", " +
                slot_int(colour[2]) + ", " + slot_int(colour[3]) + ")",
            "set_text_wrap(" + slot_float(0.0f) + ", " + slot_float(1.0f) + ")",
            "set_text_centre(" + slot_int(1) + ")",
            "set_text_dropshadow(" + z + ", " + z + ", " + z + ", " + z + ", " + z + ")",
            "set_text_edge(" + slot_int(1) + ", " + z + ", " + z + ", " + z + ", " + slot_int(205) +
                ")",
            "begin_text_display(" + slot_text("STRING") + ")",
            "add_text_component_string(" + slot_text(text) + ")",
            "end_text_display(" + slot_float(x) + ", " + slot_float(y) + ")"};
}

// Taking one script's calls keeps whatever other scripts do in the same frame out of the
// comparison.
std::vector<std::string> call_texts(const Sim& sim, std::uint64_t frame, int script) {
    std::vector<std::string> texts;
    for (const TraceEntry* entry : calls_of(sim, frame, script)) {
        texts.push_back(call_text(sim, *entry));
    }
    return texts;
}

} // namespace

// Comparing whole vectors also catches an extra or misplaced call. The list has 22 entries: ten
// for the banner, ten for the availability line and two for the wanted level. No clear call is
// expected, as the test gives the player no wanted level.
TEST(StatusLines, BannerAvailabilityAndWantedCheckCallByCall) {
    auto sim = start_ui(hud_setup(true, {}));
    ASSERT_TRUE(sim->run_frames(1)) << sim->failure();
    std::vector<std::string> expected =
        hud_text_calls(banner_line_text, 0.25f, 0.27f, {0, 145, 255, 200}, 0.5f, 0.95f);
    const auto availability =
        hud_text_calls("Unavailable", 0.25f, 0.27f, {255, 150, 0, 200}, 0.5f, 0.015f);
    expected.insert(expected.end(), availability.begin(), availability.end());
    expected.push_back("player_id()");
    expected.push_back("get_player_wanted_level(" + slot_int(0) + ")");
    EXPECT_EQ(call_texts(*sim, 1, ui_hud_script), expected);
}

TEST(StatusLines, DrawnOnlyInFramesOnDuty) {
    auto sim = start_ui(hud_setup(
        false, {{3, UiActionKind::set_on_duty, "", 1}, {6, UiActionKind::set_on_duty, "", 0}}));
    ASSERT_TRUE(sim->run_frames(8)) << sim->failure();
    for (std::uint64_t frame = 1; frame <= 8; ++frame) {
        // A duty change counts from the very frame it is made in: switched on in frame 3 and off
        // in frame 6, the lines show in frames 3, 4 and 5.
        const bool on_duty = frame >= 3 && frame < 6;
        const FrameDrawing& drawn = frame_of(*sim, frame);
        EXPECT_EQ(text_at(drawn, banner_y) != nullptr, on_duty) << "frame " << frame;
        EXPECT_EQ(text_at(drawn, availability_y) != nullptr, on_duty) << "frame " << frame;
    }
}

// The plugin starts out unavailable, so the first toggle makes it available in frame 3 and the
// second takes that back in frame 6. Text and colour are checked in the same frame, so one lagging
// the other by a frame would fail.
TEST(StatusLines, AvailabilityTextAndColourAgreeFromTheFrameItChanges) {
    auto sim = start_ui(hud_setup(true, {{3, UiActionKind::toggle_available, "", 0},
                                         {6, UiActionKind::toggle_available, "", 0}}));
    ASSERT_TRUE(sim->run_frames(8)) << sim->failure();
    for (std::uint64_t frame = 1; frame <= 8; ++frame) {
        const bool available = frame >= 3 && frame < 6;
        const TextCommand* line = text_at(frame_of(*sim, frame), availability_y);
        ASSERT_NE(line, nullptr) << "frame " << frame;
        const std::vector<int> colour(line->style.colour, line->style.colour + 4);
        if (available) {
            EXPECT_EQ(line->text, "Available") << "frame " << frame;
            EXPECT_EQ(colour, (std::vector<int>{0, 170, 0, 200})) << "frame " << frame;
        } else {
            EXPECT_EQ(line->text, "Unavailable") << "frame " << frame;
            EXPECT_EQ(colour, (std::vector<int>{255, 150, 0, 200})) << "frame " << frame;
        }
    }
}

TEST(StatusLines, WantedLevelOnDutyIsClearedWithinAFrame) {
    // Any level that is not 0, the smallest (1) included.
    for (const int level : {2, 1, 5}) {
        SCOPED_TRACE(level);
        auto sim = start_ui(hud_setup(true, {}));
        ASSERT_TRUE(sim->run_frames(2)) << sim->failure();
        // Set between frames 2 and 3, so frame 3 is the first that can see the level, and it must
        // be back at 0 when that frame ends.
        sim->world().player.wanted_level = level;
        ASSERT_TRUE(sim->run_frames(1)) << sim->failure();
        EXPECT_EQ(sim->world().player.wanted_level, 0);
        const auto calls = call_texts(*sim, 3, ui_hud_script);
        // back() on an empty vector is undefined, so the test has to stop here if the script made
        // no calls.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "clear_player_wanted_level(" + slot_int(0) + ")");
    }
}

// The real plugin starts off duty: no status lines, and a wanted level is the game's business.
TEST(StatusLines, RealPluginOffDutyDrawsNothingAndLeavesTheWantedLevel) {
    Sim sim;
    ASSERT_TRUE(sim.run_frames(2)) << sim.failure();
    sim.world().player.wanted_level = 3;
    ASSERT_TRUE(sim.run_ms(1000)) << sim.failure();
    EXPECT_EQ(sim.world().player.wanted_level, 3);
    for (const FrameDrawing& frame : sim.world().screen.history) {
        EXPECT_TRUE(frame.texts.empty()) << "frame " << frame.frame;
    }
    // Going through the trace shows more than an unchanged level does: off duty the level is not
    // even asked for.
    for (const TraceEntry& entry : sim.trace().entries) {
        EXPECT_STRNE(entry.native->name, "get_player_wanted_level");
    }
}

// The notification comes from ui_watch_script, not from the script that draws the status lines,
// and it is drawn in the same frame it is posted in. Off duty, these ten calls are all that script
// makes in frame 1.
TEST(Notification, DrawnCallByCall) {
    auto sim = start_ui(hud_setup(false, {notify(1, "Fire department requested", 3500)}));
    ASSERT_TRUE(sim->run_frames(1)) << sim->failure();
    EXPECT_EQ(call_texts(*sim, 1, ui_watch_script),
              hud_text_calls("Fire department requested", 0.55f, 0.55f, {255, 255, 255, 255}, 0.5f,
                             0.9f));
}

struct Shown {
    std::uint64_t from;
    std::uint64_t to; // inclusive
    const char* text;
};

struct NotifyCase {
    const char* name;
    std::vector<UiAction> posts;
    std::vector<Shown> shown; // every other frame up to frame 24 shows nothing
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.name; }

class Notifications : public testing::TestWithParam<NotifyCase> {};

// Off duty throughout: a notification shows whatever the duty state.
TEST_P(Notifications, ShowInTheseFramesOnly) {
    const NotifyCase& c = GetParam();
    auto sim = start_ui(hud_setup(false, c.posts));
    // A 3500 ms text posted in frame 2 would last far beyond frame 24. The empty frames after a
    // shorter replacement therefore prove that the replaced text does not come back.
    ASSERT_TRUE(sim->run_frames(24)) << sim->failure();
    for (std::uint64_t frame = 1; frame <= 24; ++frame) {
        // Stays empty unless a range covers the frame, so the one comparison below checks both
        // presence and absence.
        std::string expected;
        for (const Shown& shown : c.shown) {
            if (frame >= shown.from && frame <= shown.to) {
                expected = shown.text;
            }
        }
        EXPECT_EQ(notification_in(*sim, frame), expected) << "frame " << frame;
    }
}

// Frames are 16 ms apart, so 160 ms after a post in frame f is frame f + 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, Notifications,
    testing::Values(NotifyCase{"ExpiresExactlyAtItsDeadline",
                               {notify(2, "Paramedics requested", 160)},
                               {{2, 11, "Paramedics requested"}}},
                    NotifyCase{"NewerReplacesOneStillShowing",
                               {notify(2, "Fire", 3500), notify(4, "Backup", 160)},
                               {{2, 3, "Fire"}, {4, 13, "Backup"}}},
                    NotifyCase{"SecondInOneFrameShowsForItsOwnTime",
                               {notify(2, "Fire", 3500), notify(2, "Backup", 160)},
                               {{2, 11, "Backup"}}},
                    NotifyCase{"ZeroMsShowsNothing", {notify(2, "Fire", 0)}, {}},
                    NotifyCase{"ZeroMsEndsOneShowing",
                               {notify(2, "Fire", 3500), notify(5, "Backup", 0)},
                               {{2, 4, "Fire"}}}),
    [](const testing::TestParamInfo<NotifyCase>& info) { return std::string(info.param.name); });

struct ClockCase {
    const char* name;
    // Frame f reads start_tick + 16 * f modulo 2^32. A start of 0u - 32u thus makes frame 2, where
    // the text is posted, read tick 0.
    std::uint32_t start_tick;
    int duration_ms;
    std::uint64_t frames_shown;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class NotificationClock : public testing::TestWithParam<ClockCase> {};

// The deadline is start + 32 + 3500, and frame 220 at start + 3520 is the last one before it, so
// frames 2 to 220 make 219. In the half-range case the post falls below 0x80000000 and the
// deadline 2532 ticks above it, where comparing the ticks as signed numbers would give the wrong
// order.
TEST_P(NotificationClock, LastsItsDurationWhateverTheClockReads) {
    const ClockCase& c = GetParam();
    auto sim = start_ui(hud_setup(false, {notify(2, "Backup requested", c.duration_ms)}),
                        ui_options(1920, 1080, c.start_tick));
    ASSERT_TRUE(sim->run_frames(300)) << sim->failure();
    std::uint64_t shown = 0;
    for (std::uint64_t frame = 1; frame <= 300; ++frame) {
        if (!notification_in(*sim, frame).empty()) {
            // Frame 2 must be the first hit, frame 3 the second and so on, so a gap or a late
            // start fails even if the total is right.
            EXPECT_EQ(frame, 2 + shown) << "shown in frames one after another from the post";
            ++shown;
        }
    }
    EXPECT_EQ(shown, c.frames_shown);
}

// Frame 2 runs at start + 32. 3500 ms is 218.75 frames: shown in 219.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationClock,
    testing::Values(ClockCase{"Plain", 100000, 3500, 219},
                    ClockCase{"DeadlinePastTheWrap", 0xFFFFFFFFu - 100u, 3500, 219},
                    ClockCase{"PostedAtTickZero", 0u - 32u, 3500, 219},
                    // Posted 3500 ms before the wrap: the deadline is tick 0 itself.
                    ClockCase{"DeadlineOnTickZero", 0u - 3500u - 32u, 3500, 219},
                    ClockCase{"ZeroMsAtTickZero", 0u - 32u, 0, 0},
                    ClockCase{"PostedAHalfRangeBeforeTheWrap", 0x80000000u - 1000u, 3500, 219}),
    [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });
