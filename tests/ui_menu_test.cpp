// Menus driven with held keys, as a player drives them: the highlight moves,
// wraps, selects and closes once per 150 ms input window.
#include "ui_support.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace {

// The tests rely on this order and on there being five entries: index 0 is the "Male LSPD" whose
// hash is asked for, and wrapping is worked out modulo 5.
const std::vector<const char*> officers = {"Male LSPD", "Female LSPD", "Highway Patrol",
                                           "Female Sheriff", "Male Sheriff"};

// n must not exceed the number of officers, since the end iterator is computed from it directly.
std::vector<const char*> first(std::size_t n) {
    return {officers.begin(), officers.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Frames 1 to 10 draw the first window; its keys are sampled in frame 11,
// the next window's in frame 21, and so on (16 ms frames, 150 ms windows).
constexpr std::uint64_t frames_per_window = 10;
// The run includes the frame in which the last window's keys are sampled: 11 frames for one
// window, 21 for two, 31 for three. One frame less and the last key press would not have acted
// yet.
std::uint64_t frames_for_windows(std::uint64_t windows) { return 1 + frames_per_window * windows; }

int highlighted_now(Sim& sim) {
    const auto view = menu_on_screen(sim.world().screen.current);
    // -1 stands for no menu on the current screen, which holds for a closed menu and also for one
    // hidden while a reaction runs.
    return view ? view->highlighted : -1;
}

// The positions are measured in pixels after being passed around as fractions of the screen, so a
// hundredth of a pixel is allowed for rounding.
void expect_at(float actual, float expected, const char* what) {
    EXPECT_NEAR(actual, expected, 0.01f) << what;
}

} // namespace

TEST(Menu, VerticalLayoutStacksItemsUnderTheTitle) {
    UiPluginSetup setup = menu_setup("Select Officer", officers);
    setup.start_index = 2;
    auto sim = start_ui(setup);
    ASSERT_TRUE(sim->run_frames(1)) << sim->failure();
    const auto view = menu_on_screen(sim->world().screen.current);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->layout, MenuViewLayout::vertical);
    EXPECT_EQ(view->title, "Select Officer");
    EXPECT_EQ(view->labels, std::vector<std::string>(officers.begin(), officers.end()));
    EXPECT_EQ(view->highlighted, 2);
    EXPECT_EQ(view->highlighted_label, "Highway Patrol");

    const float bar_offset = 0.00278f * 1080.0f; // bars start that far below their line's top
    expect_at(view->title_line.top, 0.0f + bar_offset, "title top");
    expect_at(view->title_line.width, 150.0f, "title width");
    expect_at(view->title_line.text_x, 5.0f, "title text");
    for (int i = 0; i < 5; ++i) {
        const MenuLineView& item = view->items[static_cast<std::size_t>(i)];
        const bool lit = i == 2;
        // Plain items start at 60 and follow every 36 pixels, while the highlighted one is raised
        // by 4. Item 2 is expected at 56 + 72 = 128 and item 3 at 60 + 108 = 168, each plus the
        // bar offset of about 3 pixels.
        expect_at(item.top, static_cast<float>(lit ? 56 + 36 * i : 60 + 36 * i) + bar_offset,
                  item.text.c_str());
        expect_at(item.left, 0.0f, item.text.c_str());
        expect_at(item.width, lit ? 151.0f : 150.0f, item.text.c_str());
        expect_at(item.text_x, lit ? 7.0f : 9.0f, item.text.c_str());
    }
}

// Places are in pixels of the given screen. At 1920x1080 the title is at 1080 * 2 / 3 = 720 and
// the choices 100 below it. Item 0 is centred at (1920 - 250) / 2 = 835, and item 1 lies one width
// further left, at 585.
struct OfferPlaces {
    int screen_w;
    int screen_h;
    float title_top;
    float choices_top;
    float accept_left;
    float decline_left;
};

class OfferLayout : public testing::TestWithParam<OfferPlaces> {};

TEST_P(OfferLayout, TitleAtTwoThirdsItem0CentredItem1ToItsLeft) {
    const OfferPlaces& places = GetParam();
    auto sim = start_ui(menu_setup("Respond to Suspicious Vehicle", {"Accept", "Decline"}, true),
                        ui_options(places.screen_w, places.screen_h));
    ASSERT_TRUE(sim->run_frames(1)) << sim->failure();
    const auto view = menu_on_screen(sim->world().screen.current);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->layout, MenuViewLayout::horizontal);
    EXPECT_EQ(view->labels, (std::vector<std::string>{"Accept", "Decline"}));
    EXPECT_EQ(view->highlighted, 0);

    const float bar_offset = 0.00278f * static_cast<float>(places.screen_h);
    expect_at(view->title_line.left, 0.0f, "title left");
    expect_at(view->title_line.top, places.title_top + bar_offset, "title top");
    expect_at(view->title_line.width, 250.0f, "title width");
    const MenuLineView& accept = view->items[0];
    const MenuLineView& decline = view->items[1];
    expect_at(accept.left, places.accept_left, "Accept left");
    // Accept is the highlighted item, so its text is indented by 7, and Decline's by 9. Unlike in
    // the vertical menu, the highlight changes neither the top nor the width of an item here.
    expect_at(accept.text_x, places.accept_left + 7.0f, "Accept text");
    expect_at(decline.left, places.decline_left, "Decline left");
    expect_at(decline.text_x, places.decline_left + 9.0f, "Decline text");
    for (const MenuLineView* item : {&accept, &decline}) {
        expect_at(item->top, places.choices_top + bar_offset, item->text.c_str());
        expect_at(item->width, 250.0f, item->text.c_str());
    }
}

// The second screen is not 16:9, so width and height are tested apart: 768 * 2 / 3 = 512 for the
// title and (1366 - 250) / 2 = 558 for item 0.
INSTANTIATE_TEST_SUITE_P(Screens, OfferLayout,
                         testing::Values(OfferPlaces{1920, 1080, 720, 820, 835, 585},
                                         OfferPlaces{1366, 768, 512, 612, 558, 308}));

TEST(Menu, ResolutionChangedMidRunMovesTheNextFrame) {
    auto sim = start_ui(menu_setup("Respond to Suspicious Vehicle", {"Accept", "Decline"}, true));
    ASSERT_TRUE(sim->run_frames(2)) << sim->failure();
    Screen& screen = sim->world().screen;
    // Canvas and display are changed together, so a pixel the plugin computes with stays a pixel
    // of the display.
    screen.canvas_width = screen.width = 1366;
    screen.canvas_height = screen.height = 768;
    ASSERT_TRUE(sim->run_frames(1)) << sim->failure();
    // Frame 2 is read back after the change and must still measure as 1920 wide, so each frame has
    // to be judged by the size it was drawn at.
    const auto before = menu_on_screen(frame_of(*sim, 2));
    const auto after = menu_on_screen(frame_of(*sim, 3));
    ASSERT_TRUE(before && after);
    expect_at(before->items[0].left, 835.0f, "1920 wide");
    expect_at(after->items[0].left, 558.0f, "1366 wide");
    expect_at(after->title_line.top, 512.0f + 0.00278f * 768.0f, "768 high");
}

// The game answers 1280x720 on every display, and the drawing natives take
// fractions of the display: the same layout, scaled, at every size.
TEST(Menu, OnTheGamesCanvasTheLayoutScalesWithTheDisplay) {
    // All three sizes are 16:9, so the one factor taken from the width below also holds for
    // heights.
    for (const auto& [w, h] : {std::pair{1280, 720}, {1920, 1080}, {3840, 2160}}) {
        SimOptions options = ui_options(w, h);
        options.canvas_w = game_canvas_width;
        options.canvas_h = game_canvas_height;
        UiPluginSetup setup = menu_setup("Select Officer", officers);
        auto sim = start_ui(setup, options);
        ASSERT_TRUE(sim->run_frames(1)) << sim->failure();
        const auto view = menu_on_screen(sim->world().screen.current);
        ASSERT_TRUE(view.has_value()) << w;
        // Canvas pixels times the display's pixels per canvas pixel.
        const float scale = static_cast<float>(w) / 1280.0f;
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        EXPECT_NEAR(view->title_line.width, 150.0f * scale, 0.01f) << size;
        EXPECT_NEAR(view->title_line.text_x, 5.0f * scale, 0.01f) << size;
        // Item 1 starts at 60 + 36 = 96 on the canvas. At 1920x1080 the factor is 1.5, so it is
        // expected at (96 + 2.0016) * 1.5, about 147 pixels.
        EXPECT_NEAR(view->items[1].top, (96.0f + 0.00278f * 720.0f) * scale, 0.01f) << size;
        EXPECT_NEAR(view->items[1].text_x, 9.0f * scale, 0.01f) << size;
    }
}

struct HeldKeys {
    const char* name;
    int labels;
    int start;
    // With back_confirms a back key does what select does; without it, back closes the menu.
    // select_closes makes the menu close after a selection, which adds a CLOSED line to the log.
    bool back_confirms;
    bool select_closes;
    std::vector<int> keys;
    std::uint64_t windows;
    int highlighted; // -1: the menu has closed
    const char* log;
    // Counts the frames in which the menu sound was played. Moves and selections make it, closing
    // with back does not.
    std::size_t sounds;
};

void PrintTo(const HeldKeys& c, std::ostream* os) { *os << c.name; }

class MenuKeys : public testing::TestWithParam<HeldKeys> {};

TEST_P(MenuKeys, HeldFromTheStart) {
    const HeldKeys& c = GetParam();
    UiPluginSetup setup = menu_setup("Select Officer", first(static_cast<std::size_t>(c.labels)));
    setup.start_index = c.start;
    setup.back_confirms = c.back_confirms;
    setup.select_closes = c.select_closes;
    auto sim = start_ui(setup);
    // All keys go down before the first frame and stay down, so cases with several keys show which
    // one wins when they are sampled together.
    for (int key : c.keys) {
        sim->set_key(key, true);
    }
    // Ends in the frame that samples the last window, so the keys have acted exactly c.windows
    // times.
    ASSERT_TRUE(sim->run_frames(frames_for_windows(c.windows))) << sim->failure();
    EXPECT_EQ(highlighted_now(*sim), c.highlighted);
    EXPECT_EQ(sim->log(), c.log);
    EXPECT_EQ(sound_frames(*sim).size(), c.sounds);
}

// Together the cases fix an order of precedence: select before back, back before a move, and up
// before down. Several keys for the same action count once per window. Holding down over three
// windows takes the highlight from 0 to 3, with one sound for each move.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuKeys,
    testing::Values(
        HeldKeys{"DownMovesToTheNextItem", 3, 0, false, false, {vk_numpad2}, 1, 1, "", 1},
        HeldKeys{"DownOnTheLastWrapsToTheFirst", 3, 2, false, false, {vk_numpad2}, 1, 0, "", 1},
        HeldKeys{"UpOnTheFirstWrapsToTheLast", 3, 0, false, false, {vk_numpad8}, 1, 2, "", 1},
        HeldKeys{"HeldDownMovesOncePerWindow", 5, 0, false, false, {vk_numpad2}, 3, 3, "", 3},
        HeldKeys{"TwoItemsUpSwaps", 2, 0, false, false, {vk_numpad8}, 1, 1, "", 1},
        HeldKeys{"TwoItemsDownSwaps", 2, 1, false, false, {vk_numpad2}, 1, 0, "", 1},
        HeldKeys{"UpBeatsDown", 3, 1, false, false, {vk_numpad8, vk_numpad2}, 1, 0, "", 1},
        HeldKeys{
            "SelectBeatsBack", 3, 1, false, false, {vk_space, vk_back}, 1, 1, "SELECT 1\r\n", 1},
        HeldKeys{"SelectBeatsAMove",
                 3,
                 1,
                 false,
                 false,
                 {vk_numpad5, vk_numpad2},
                 1,
                 1,
                 "SELECT 1\r\n",
                 1},
        HeldKeys{"ConfirmingBackBeatsAMove",
                 3,
                 1,
                 true,
                 false,
                 {vk_numpad0, vk_numpad8},
                 1,
                 1,
                 "SELECT 1\r\n",
                 1},
        HeldKeys{"ConfirmingBackActsAsSelect",
                 3,
                 2,
                 true,
                 true,
                 {vk_back},
                 1,
                 -1,
                 "SELECT 2\r\nCLOSED 2\r\n",
                 1},
        HeldKeys{"ClosingBackClosesSilently",
                 3,
                 2,
                 false,
                 false,
                 {vk_numpad0},
                 1,
                 -1,
                 "CLOSED 2\r\n",
                 0},
        HeldKeys{"EnterIsBackNotSelect", 3, 1, false, false, {vk_return}, 1, -1, "CLOSED 1\r\n", 0},
        HeldKeys{"SpaceAndKeypad5TogetherSelectOnce",
                 3,
                 1,
                 false,
                 false,
                 {vk_space, vk_numpad5},
                 1,
                 1,
                 "SELECT 1\r\n",
                 1},
        HeldKeys{"AllThreeBackKeysTogetherCloseOnce",
                 3,
                 0,
                 false,
                 false,
                 {vk_back, vk_numpad0, vk_return},
                 1,
                 -1,
                 "CLOSED 0\r\n",
                 0},
        HeldKeys{"HeldSelectActsAgainEveryWindow",
                 3,
                 1,
                 false,
                 false,
                 {vk_space},
                 3,
                 1,
                 "SELECT 1\r\nSELECT 1\r\nSELECT 1\r\n",
                 3},
        HeldKeys{"NoKeyNothingHappens", 3, 1, false, false, {}, 3, 1, "", 0}),
    [](const testing::TestParamInfo<HeldKeys>& info) { return std::string(info.param.name); });

TEST(Menu, HoldingKeypad2MovesEvery150msPlusUpToAFrame) {
    auto sim = start_ui(menu_setup("Select Officer", officers));
    ASSERT_TRUE(sim->hold_key(vk_numpad2, 1000)) << sim->failure();
    // Three more windows end after the release, in frames 71, 81 and 91, so a key that kept acting
    // would show up in the counts below.
    ASSERT_TRUE(sim->run_ms(500)) << sim->failure();
    // 1000 ms held: six windows ended while the key was down.
    EXPECT_EQ(highlighted_now(*sim), 1);
    const auto frames = sound_frames(*sim);
    ASSERT_EQ(frames.size(), 6u);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        // Sounds are ten frames apart, 160 ms, because a window ends in the first frame at or
        // after its 150 ms. The bounds allow for any delay shorter than one frame.
        const std::uint32_t gap =
            frame_of(*sim, frames[i]).tick - frame_of(*sim, frames[i - 1]).tick;
        EXPECT_GE(gap, 150u);
        EXPECT_LT(gap, 150u + 16u);
    }
}

TEST(Menu, KeyPressedAndReleasedInsideAWindowHasNoEffect) {
    auto sim = start_ui(menu_setup("Select Officer", officers));
    ASSERT_TRUE(sim->run_frames(2)) << sim->failure();
    ASSERT_TRUE(sim->hold_key(vk_numpad2, 100)) << sim->failure(); // frames 3 to 9
    // The frames already run are taken off, so the run stops at frame 21. By then keys have been
    // sampled in frames 11 and 21, both after the release in frame 9.
    ASSERT_TRUE(sim->run_frames(frames_for_windows(2) - sim->frame())) << sim->failure();
    EXPECT_EQ(highlighted_now(*sim), 0);
    EXPECT_TRUE(sound_frames(*sim).empty());
}

TEST(Menu, SoundPlaysBeforeTheMoveAndBeforeTheReaction) {
    for (int key : {vk_numpad2, vk_space}) {
        auto sim = start_ui(menu_setup("Select Officer", officers));
        sim->set_key(key, true);
        ASSERT_TRUE(sim->run_frames(frames_for_windows(1))) << sim->failure();
        // Looks at the sampling frame itself, where the sound must be the script's first call,
        // ahead of any drawing.
        const auto calls = calls_of(*sim, frames_for_windows(1), ui_menu_script);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(call_text(*sim, *calls[0]),
                  "play_sound_frontend(" + slot_int(-1) + ", " + slot_text("NAV_UP_DOWN") + ", " +
                      slot_text("HUD_FRONTEND_DEFAULT_SOUNDSET") + ", " + slot_int(0) + ")");
        if (key == vk_space) {
            // The reaction's own work comes after the sound.
            ASSERT_GE(calls.size(), 2u);
            EXPECT_EQ(call_text(*sim, *calls[1]), "get_hash_key(" + slot_text("Male LSPD") + ")");
        } else {
            // Frame 10 still shows the old highlight and frame 11 the new one, so the move is
            // drawn in the same frame its key is sampled in.
            EXPECT_EQ(menu_on_screen(frame_of(*sim, frames_for_windows(1) - 1))->highlighted, 0);
            EXPECT_EQ(highlighted_now(*sim), 1);
        }
    }
}

TEST(Menu, LongReactionIsFollowedByAFullNewWindow) {
    UiPluginSetup setup = menu_setup("Select Officer", officers);
    setup.select_wait_ms = 1000;
    auto sim = start_ui(setup);
    sim->set_key(vk_space, true);
    ASSERT_TRUE(sim->run_frames(90)) << sim->failure();
    // Select seen at frame 11 (tick 100176); the reaction waits until the
    // first frame at or after 101176, frame 74; then a whole window is drawn
    // (frames 74 to 83) before select is seen again at frame 84, and the
    // menu is hidden while that reaction runs.
    EXPECT_EQ(sound_frames(*sim), (std::vector<std::uint64_t>{11, 84}));
    // The second reaction would wait until tick 102344, well after frame 90 at 101440. Its SELECT
    // line is there already, so it is written before the wait.
    EXPECT_EQ(sim->log(), "SELECT 0\r\nSELECT 0\r\n");
    for (std::uint64_t frame = 11; frame <= 84; ++frame) {
        const bool drawn = menu_on_screen(frame_of(*sim, frame)).has_value();
        // Frame 11 belongs to the hidden range: the reaction starts as soon as the key is sampled,
        // before the menu would be drawn again.
        EXPECT_EQ(drawn, frame >= 74 && frame <= 83) << "frame " << frame;
    }
}

// Whatever the clock reads when a window opens, the window lasts 150 ms:
// also when GetTickCount() + 150 passes 2^32.
class MenuWindowClock : public testing::TestWithParam<std::uint32_t> {};

TEST_P(MenuWindowClock, HeldDownMovesOncePerWindow) {
    auto sim = start_ui(menu_setup("Select Officer", officers), ui_options(1920, 1080, GetParam()));
    sim->set_key(vk_numpad2, true);
    ASSERT_TRUE(sim->run_frames(frames_for_windows(3))) << sim->failure();
    // The same frames for each start tick: a wrap must neither end a window early nor hold it
    // open.
    EXPECT_EQ(sound_frames(*sim), (std::vector<std::uint64_t>{11, 21, 31}));
    EXPECT_EQ(highlighted_now(*sim), 3);
}

// Each start puts the wrap elsewhere. With - 100u the first window opens 85 ticks before the wrap,
// so its deadline lies beyond it. With - 250u that happens to the second window, opened 75 ticks
// before the wrap. With - 16u * 10u frame 10 reads 0xFFFFFFFF, the last tick, and frame 11 reads
// 15.
INSTANTIATE_TEST_SUITE_P(StartTicks, MenuWindowClock,
                         testing::Values(100000u, 0xFFFFFFFFu - 100u, 0xFFFFFFFFu - 250u,
                                         0xFFFFFFFFu - 16u * 10u));
