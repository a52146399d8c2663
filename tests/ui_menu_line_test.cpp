// One menu line, call by call: style, text, line count, line height and bar,
// worked out from the renderer's formulas for the screen it is drawn on.
#include "game/text_metrics.h"
#include "ui_support.h"

namespace {

// All measures are in pixels; expected_line divides the horizontal ones by the screen width and
// the vertical ones, margin and top, by its height.
struct LineArgs {
    const char* text;
    float width;
    float margin;
    float top;
    float left;
    float text_indent;
};

struct LineLook {
    int text_col[4];
    int rect_col[4];
    // Passed both as the second argument of set_text_scale and to the line height question, so it
    // affects the text and the bar behind it.
    float text_size;
    int font;
};

// Colours are red, green, blue and alpha. The highlighted look differs from the plain one in both
// colours and in a larger text, 0.4 instead of 0.35.
constexpr LineLook plain_look = {{255, 255, 255, 255}, {200, 200, 200, 255}, 0.35f, 0};
constexpr LineLook selected_look = {{0, 0, 0, 255}, {0, 145, 255, 255}, 0.4f, 0};
constexpr LineLook title_look = {{255, 255, 255, 255}, {0, 0, 0, 255}, 0.5f, 1};

// What the game hears for one line, from get_screen_resolution to draw_rect.
// `lines` and `line_height` are the game's own answers to the two questions.
std::vector<std::string> expected_line(const LineArgs& line, const LineLook& look, int screen_w,
                                       int screen_h, int lines, float line_height) {
    const auto w = static_cast<float>(screen_w);
    const auto h = static_cast<float>(screen_h);
    const float text_x = (line.text_indent + line.left) / w;
    // The text sits one margin below the bar's top, less 0.005 of the screen height. With top 60
    // and margin 9 on 1080 lines that is 0.05556 + 0.00278 + 0.00833 - 0.005, about 0.06167. Float
    // sums depend on the order of their terms, so regrouping them may change the value compared.
    const float text_y = line.top / h + 0.00278f + line.margin / h - 0.005f;
    const float rect_left = line.left / w;
    const float rect_top = line.top / h + 0.00278f;
    const float rect_width = line.width / w;
    // The line count enters the bar's height and nothing else. With no lines and margin 9 at 1080,
    // 18 / 1080 + 0.005 is left, about 23.4 pixels.
    const float rect_height =
        static_cast<float>(lines) * line_height + (line.margin / h) * 2.0f + 0.005f;

    const std::string zero = slot_int(0);
    const std::vector<std::string> style = {
        "set_text_font(" + slot_int(look.font) + ")",
        "set_text_scale(" + slot_float(0.0f) + ", " + slot_float(look.text_size) + ")",
        "set_text_colour(" + slot_int(look.text_col[0]) + ", " + slot_int(look.text_col[1]) + ", " +
            slot_int(look.text_col[2]) + ", " + slot_int(look.text_col[3]) + ")",
        "set_text_centre(" + zero + ")",
        "set_text_dropshadow(" + zero + ", " + zero + ", " + zero + ", " + zero + ", " + zero + ")",
        "set_text_edge(" + zero + ", " + zero + ", " + zero + ", " + zero + ", " + zero + ")",
    };
    // Listed by name alone, without arguments; drawn_line records this call the same way, so the
    // two sides match.
    std::vector<std::string> calls = {"get_screen_resolution"};
    calls.insert(calls.end(), style.begin(), style.end());
    calls.push_back("begin_text_display(" + slot_text("STRING") + ")");
    calls.push_back("add_text_component_string(" + slot_text(line.text) + ")");
    calls.push_back("end_text_display(" + slot_float(text_x) + ", " + slot_float(text_y) + ")");
    // The style is expected a second time because the line count question is preceded by its own
    // full set of style calls.
    calls.insert(calls.end(), style.begin(), style.end());
    calls.push_back("begin_text_line_count(" + slot_text("STRING") + ")");
    calls.push_back("add_text_component_string(" + slot_text(line.text) + ")");
    calls.push_back("end_text_line_count(" + slot_float(text_x) + ", " + slot_float(text_y) + ")");
    // The font argument is 0 here whatever look.font says, which matters for the title, drawn in
    // font 1.
    calls.push_back("get_text_scale_height(" + slot_float(look.text_size) + ", " + zero + ")");
    // draw_rect is given the centre of the bar, hence the half width and half height. A bar 150
    // wide at the left edge of a 1920 screen is 0.078125 wide with its centre at 0.0390625.
    calls.push_back("draw_rect(" + slot_float(rect_left + rect_width * 0.5f) + ", " +
                    slot_float(rect_top + rect_height * 0.5f) + ", " + slot_float(rect_width) +
                    ", " + slot_float(rect_height) + ", " + slot_int(look.rect_col[0]) + ", " +
                    slot_int(look.rect_col[1]) + ", " + slot_int(look.rect_col[2]) + ", " +
                    slot_int(look.rect_col[3]) + ")");
    return calls;
}

// The calls of the line whose text is `text`, in the menu's first frame, as
// text; the game's answers go to lines and line_height.
struct DrawnLine {
    std::vector<std::string> calls;
    // -1 marks a line that was not found, which keeps it apart from an empty text, for which the
    // game counts 0 lines.
    int lines = -1;
    float line_height = 0.0f;
};

// Both numbers follow from expected_line: 1 resolution call, 6 style, 3 drawing, 6 style, 3
// counting, 1 height and 1 rectangle make 21, and the text is first named at index 8, after 1 + 6
// + 1 calls. They have to change together with that sequence.
constexpr std::size_t calls_per_line = 21;
constexpr std::size_t component_offset = 8; // the text's component within the line

DrawnLine drawn_line(const Sim& sim, const char* text) {
    const auto calls = calls_of(sim, 1, ui_menu_script);
    DrawnLine line;
    // Starting at component_offset keeps the unsigned subtraction below from wrapping. The text is
    // named twice per line, when drawn and when counted; the first match is the drawn one, which
    // is what the offset is measured from.
    for (std::size_t i = component_offset; i < calls.size(); ++i) {
        if (std::string(calls[i]->native->name) != "add_text_component_string" ||
            call_text(sim, *calls[i]) != "add_text_component_string(" + slot_text(text) + ")") {
            continue;
        }
        const std::size_t first = i - component_offset;
        for (std::size_t k = first; k < first + calls_per_line && k < calls.size(); ++k) {
            const std::string name = calls[k]->native->name;
            line.calls.push_back(name == "get_screen_resolution" ? name
                                                                 : call_text(sim, *calls[k]));
            if (name == "end_text_line_count") {
                line.lines = static_cast<int>(calls[k]->result[0]);
            } else if (name == "get_text_scale_height") {
                // The result slot holds the float's bits, so it has to be decoded rather than
                // converted like the integer line count.
                line.line_height = decode_float(calls[k]->result[0]);
            }
        }
        return line;
    }
    // With no match the call list is empty, so comparing it with expected_line fails.
    return line;
}

std::unique_ptr<Sim> officer_menu(std::vector<const char*> labels, int start_index, int screen_w,
                                  int screen_h) {
    UiPluginSetup setup = menu_setup("Select Officer", std::move(labels));
    setup.start_index = start_index;
    auto sim = start_ui(setup, ui_options(screen_w, screen_h));
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(sim->run_frames(1)) << sim->failure();
    return sim;
}

} // namespace

// Item 0 of a vertical menu whose highlight is elsewhere is the worked
// example: width 150, margin 9, top 60, left 0, indent 9.
TEST(MenuLine, WorkedExampleAt1920x1080IsTheExactCallSequence) {
    auto sim = officer_menu({"Male LSPD", "Female LSPD", "Highway Patrol"}, 1, 1920, 1080);
    const DrawnLine line = drawn_line(*sim, "Male LSPD");
    ASSERT_EQ(line.lines, 1);
    EXPECT_EQ(line.calls, expected_line({"Male LSPD", 150, 9, 60, 0, 9}, plain_look, 1920, 1080, 1,
                                        line.line_height));
}

// The pixel arguments are those of the 1920x1080 example, so only the fractions change: a width of
// 150 is 0.078125 there and 0.1171875 here.
TEST(MenuLine, SamePixelsAt1280x720DifferentFractions) {
    auto sim = officer_menu({"Male LSPD", "Female LSPD", "Highway Patrol"}, 1, 1280, 720);
    const DrawnLine line = drawn_line(*sim, "Male LSPD");
    EXPECT_EQ(line.calls, expected_line({"Male LSPD", 150, 9, 60, 0, 9}, plain_look, 1280, 720,
                                        line.lines, line.line_height));
    // On screen: the bar starts at the left edge and is 150 pixels wide, the
    // text 9 pixels in, as on the larger screen.
    const auto view = menu_on_screen(sim->world().screen.current);
    ASSERT_TRUE(view.has_value());
    EXPECT_NEAR(view->items[0].left, 0.0f, 0.01f);
    EXPECT_NEAR(view->items[0].width, 150.0f, 0.01f);
    EXPECT_NEAR(view->items[0].text_x, 9.0f, 0.01f);
    EXPECT_NEAR(view->items[0].top, 60.0f + 0.00278f * 720.0f, 0.01f);
}

TEST(MenuLine, TitleDrawsInFont1ButAsksTheLineHeightInFont0) {
    auto sim = officer_menu({"Male LSPD", "Female LSPD"}, 0, 1920, 1080);
    const DrawnLine line = drawn_line(*sim, "Select Officer");
    EXPECT_EQ(line.calls, expected_line({"Select Officer", 150, 15, 0, 0, 5}, title_look, 1920,
                                        1080, line.lines, line.line_height));
    // The game's lines in font 1 are taller, so asking in font 1 would show.
    EXPECT_NE(text_line_height(0.5f, 1), text_line_height(0.5f, 0));
}

// The highlighted line starts 4 pixels higher than a plain one in the same place, at 56 + 72 = 128
// instead of 132. It is also 1 pixel wider, its margin is 11 instead of 9 and its text is indented
// by 7 instead of 9.
TEST(MenuLine, HighlightedItemStyleAndPlace) {
    auto sim = officer_menu({"Male LSPD", "Female LSPD", "Highway Patrol"}, 2, 1920, 1080);
    const DrawnLine line = drawn_line(*sim, "Highway Patrol");
    EXPECT_EQ(line.calls, expected_line({"Highway Patrol", 151, 11, 56 + 36 * 2, 0, 7},
                                        selected_look, 1920, 1080, line.lines, line.line_height));
}

TEST(MenuLine, TwoLineTextGivesABarTallerByOneLineHeight) {
    // Long enough to wrap at the screen's right edge.
    std::string long_label;
    // The phrase has 42 characters, so the loop stops after 12 copies, at 504. The exact count of
    // two lines asserted below depends on this length and on the screen width.
    while (long_label.size() < 500) {
        long_label += "Suspicious vehicle reported near the pier ";
    }
    auto sim = officer_menu({long_label.c_str(), "Male LSPD", "Female LSPD"}, 2, 1920, 1080);
    const DrawnLine two = drawn_line(*sim, long_label.c_str());
    const DrawnLine one = drawn_line(*sim, "Male LSPD");
    ASSERT_EQ(two.lines, 2);
    ASSERT_EQ(one.lines, 1);
    EXPECT_EQ(two.calls, expected_line({long_label.c_str(), 150, 9, 60, 0, 9}, plain_look, 1920,
                                       1080, 2, two.line_height));

    const auto view = menu_on_screen(sim->world().screen.current);
    ASSERT_TRUE(view.has_value());
    // Items 0 and 1 are both plain, as the highlight is on item 2, so their margins cancel out and
    // one line height, turned into pixels, remains.
    EXPECT_NEAR(view->items[0].height - view->items[1].height, text_line_height(0.35f, 0) * 1080.0f,
                0.001f);
    // The text stays where a one-line text would start.
    EXPECT_NEAR(view->items[0].text_y - view->items[0].top,
                view->items[1].text_y - view->items[1].top, 0.001f);
}

// The line height is still asked for, although it is multiplied by 0 lines, so the call sequence
// is as long as that of any other line.
TEST(MenuLine, EmptyTextCountsNoLinesAndTheBarIsMarginsOnly) {
    auto sim = officer_menu({"", "Male LSPD"}, 1, 1920, 1080);
    const DrawnLine line = drawn_line(*sim, "");
    ASSERT_EQ(line.lines, 0);
    EXPECT_EQ(line.calls,
              expected_line({"", 150, 9, 60, 0, 9}, plain_look, 1920, 1080, 0, line.line_height));
}
