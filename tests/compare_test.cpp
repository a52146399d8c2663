// Drawings compared by what they draw: each change named as a modder would
// say it, from small drawings that show one change each.
#include "compare/drawing_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pixel helpers below divide by 1920 and 1080, so their numbers hold while a default-made
// frame has that size; a new default must be carried into text() and rect() too.
FrameDrawing drawing() {
    FrameDrawing frame; // 1920x1080
    return frame;
}

TextCommand text(const std::string& words, float x_px, float y_px) {
    TextCommand command;
    command.text = words;
    command.x = x_px / 1920.0f;
    command.y = y_px / 1080.0f;
    command.style.size = 0.35f;
    return command;
}

// Takes the top left corner and the size in pixels but stores the centre as fractions of the
// screen: rect(0, 63, 150, 30) has its centre at (75, 78) px, so centre_y is 78 / 1080. The colour
// is the same for each rectangle, so it cannot be the difference found.
RectCommand rect(float x_px, float y_px, float w_px, float h_px) {
    RectCommand command;
    command.centre_x = (x_px + w_px / 2) / 1920.0f;
    command.centre_y = (y_px + h_px / 2) / 1080.0f;
    command.width = w_px / 1920.0f;
    command.height = h_px / 1080.0f;
    command.colour[0] = command.colour[1] = command.colour[2] = command.colour[3] = 200;
    return command;
}

// Keeps the order drawing_changes() reports in, so an expected list must match in order as well:
// the removed text comes before the added one.
std::vector<std::string> named(const FrameDrawing& a, const FrameDrawing& b) {
    std::vector<std::string> out;
    for (const DrawingChange& change : drawing_changes(a, b)) {
        out.push_back(change.what);
    }
    return out;
}

TEST(CompareDrawings, ChangesAreNamed) {
    struct Case {
        const char* what;
        std::vector<TextCommand> old_texts, new_texts;
        std::vector<RectCommand> old_rects, new_rects;
        std::vector<std::string> named;
    };
    // In the row case the rectangle goes from 63 to 65 and its text from 68 to 70, which must come
    // out as one change, with rectangles counted from 1. Widening from 150 to 151 px also shifts
    // the stored centre by half a pixel, yet the expected name is a resize alone.
    const Case cases[] = {
        {"the same",
         {text("Male LSPD", 9, 68)},
         {text("Male LSPD", 9, 68)},
         {rect(0, 63, 150, 30)},
         {rect(0, 63, 150, 30)},
         {}},
        {"a row moved: its rectangle and its text",
         {text("Male LSPD", 9, 68), text("Title", 5, 5)},
         {text("Male LSPD", 9, 70), text("Title", 5, 5)},
         {rect(0, 0, 150, 40), rect(0, 63, 150, 30)},
         {rect(0, 0, 150, 40), rect(0, 65, 150, 30)},
         {"row \"Male LSPD\" (rectangle 2) moved 2 px down"}},
        {"a text alone moved left and up",
         {text("Unavailable", 100, 50)},
         {text("Unavailable", 97, 49)},
         {},
         {},
         {"text \"Unavailable\" moved 3 px left and 1 px up"}},
        {"a text reworded in place",
         {text("On duty", 100, 50)},
         {text("On Duty", 100, 50)},
         {},
         {},
         {"text \"On duty\" became \"On Duty\""}},
        {"a rectangle resized",
         {},
         {},
         {rect(0, 0, 150, 40)},
         {rect(0, 0, 151, 40)},
         {"rectangle 1 resized"}},
        {"one removed, one added",
         {text("Old", 10, 10)},
         {text("New", 500, 500)},
         {},
         {},
         {"text \"Old\" removed", "text \"New\" added"}},
    };
    for (const Case& c : cases) {
        FrameDrawing a = drawing(), b = drawing();
        a.texts = c.old_texts;
        b.texts = c.new_texts;
        a.rects = c.old_rects;
        b.rects = c.new_rects;
        EXPECT_EQ(named(a, b), c.named) << c.what;
    }
}

TEST(CompareDrawings, ChangedBoxesAreWhereTheyAreDrawn) {
    FrameDrawing a = drawing(), b = drawing();
    a.rects = {rect(0, 63, 150, 30)};
    b.rects = {rect(0, 65, 150, 30)};
    const std::vector<DrawingChange> changes = drawing_changes(a, b);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].in_old && changes[0].in_new);
    // Boxes are in pixels from the top left corner; the tolerance absorbs the rounding of going
    // through float fractions and back.
    EXPECT_NEAR(changes[0].old_box.y, 63.0f, 0.01f);
    EXPECT_NEAR(changes[0].new_box.y, 65.0f, 0.01f);
    EXPECT_NEAR(changes[0].new_box.w, 150.0f, 0.01f);
}

} // namespace
