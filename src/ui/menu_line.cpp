/*
 * Draws one menu line as a text and a filled rectangle, turning pixels into fractions of the
 * current screen size. The style is chosen first and shared by both parts. The text is drawn, then
 * set up a second time to count the lines it takes at that position, and the count decides the
 * rectangle's height.
 */
#include "ui/menu_line.h"

#include "core/natives.h"

namespace {

struct LineStyle {
    int text_col[4];
    int rect_col[4];
    float text_size;
    int font;
};

// Title is applied last, so it overrides the rectangle colour, text size and font of a selected
// line but leaves its text colour.
LineStyle line_style(bool selected, bool title) {
    LineStyle style = {{255, 255, 255, 255}, {200, 200, 200, 255}, 0.35f, 0};
    if (selected) {
        style = {{0, 0, 0, 255}, {0, 145, 255, 255}, 0.4f, 0};
    }
    if (title) {
        style.rect_col[0] = style.rect_col[1] = style.rect_col[2] = 0;
        style.text_size = 0.5f;
        style.font = 1;
    }
    return style;
}

// Every text command starts with its full set of style calls.
void set_line_text_style(const LineStyle& style) {
    set_text_font(style.font);
    set_text_scale(0.0f, style.text_size);
    set_text_colour(style.text_col[0], style.text_col[1], style.text_col[2], style.text_col[3]);
    set_text_centre(false);
    set_text_dropshadow(0, 0, 0, 0, 0);
    set_text_edge(0, 0, 0, 0, 0);
}

// draw_rect takes the centre, so the top left corner is moved by half the size.
void draw_centered_rect(float left, float top, float width, float height, int r, int g, int b,
                        int a) {
    draw_rect(left + width * 0.5f, top + height * 0.5f, width, height, r, g, b, a);
}

} // namespace

void draw_menu_line(const char* text, float width, float margin, float top, float left,
                    float text_indent, bool selected, bool title) {
    const LineStyle style = line_style(selected, title);

    int screen_w = 0;
    int screen_h = 0;
    get_screen_resolution(&screen_w, &screen_h);
    const auto w = static_cast<float>(screen_w);
    const auto h = static_cast<float>(screen_h);

    const float text_x = (text_indent + left) / w;
    const float text_y = top / h + 0.00278f + margin / h - 0.005f;
    const float rect_left = left / w;
    const float rect_top = top / h + 0.00278f;
    const float rect_width = width / w;

    set_line_text_style(style);
    begin_text_display("STRING");
    add_text_component_string(text);
    end_text_display(text_x, text_y);

    set_line_text_style(style);
    begin_text_line_count("STRING");
    add_text_component_string(text);
    const int lines = end_text_line_count(text_x, text_y);

    // The line height is always asked for in font 0, also for the title.
    const float line_height = get_text_scale_height(style.text_size, 0);
    // The margin counts above and below the text: 9 pixels on a 1080-pixel screen add 2 * 9 / 1080
    // = 0.0167 to the height of the lines, and 0.005 is added on top.
    const float rect_height =
        static_cast<float>(lines) * line_height + (margin / h) * 2.0f + 0.005f;
    draw_centered_rect(rect_left, rect_top, rect_width, rect_height, style.rect_col[0],
                       style.rect_col[1], style.rect_col[2], style.rect_col[3]);
}
