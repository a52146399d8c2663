#include "ui/menu.h"

#include "core/natives.h"
#include "platform/host.h"
#include "ui/keys.h"
#include "ui/menu_line.h"

#include <cstdint>

namespace {

constexpr std::uint32_t input_window_ms = 150;

// How one kind of menu line is drawn, in pixels: draw_menu_line's arguments
// other than the text and the line's place.
struct LineStyle {
    float width;
    float margin;
    float text_indent;
    bool selected;
    bool title;
};

void draw_line(const char* text, const LineStyle& style, float top, float left) {
    draw_menu_line(text, style.width, style.margin, top, left, style.text_indent, style.selected,
                   style.title);
}

// Vertical: the title at the top left, the items stacked under it. The
// highlighted item is 1 px wider, starts 4 px higher and has a margin 2 px
// larger than the others.
constexpr LineStyle vertical_title = {150.0f, 15.0f, 5.0f, false, true};
constexpr LineStyle vertical_item = {150.0f, 9.0f, 9.0f, false, false};
constexpr LineStyle vertical_highlight = {151.0f, 11.0f, 7.0f, true, false};
constexpr int vertical_first_item_top = 60;
constexpr int vertical_item_step = 36;
constexpr int vertical_highlight_raise = 4;

// Horizontal: the title two thirds down at the left edge, the items a row
// below it, item 0 centred and each further one a width to the left.
constexpr LineStyle horizontal_title = {250.0f, 15.0f, 5.0f, false, true};
constexpr LineStyle horizontal_item = {250.0f, 9.0f, 9.0f, false, false};
constexpr LineStyle horizontal_highlight = {250.0f, 11.0f, 7.0f, true, false};
constexpr int horizontal_item_width = 250;
constexpr int horizontal_items_below_title = 100;

void draw_vertical(const Menu& menu, int highlighted) {
    const auto item_top = [](int i) { return vertical_first_item_top + vertical_item_step * i; };
    draw_line(menu.title, vertical_title, 0.0f, 0.0f);
    for (int i = 0; i < menu.item_count; ++i) {
        if (i != highlighted) {
            draw_line(menu.item_label(i), vertical_item, static_cast<float>(item_top(i)), 0.0f);
        }
    }
    draw_line(menu.item_label(highlighted), vertical_highlight,
              static_cast<float>(item_top(highlighted) - vertical_highlight_raise), 0.0f);
}

// Positions in whole pixels from the screen size of this frame.
void draw_horizontal(const Menu& menu, int highlighted) {
    int screen_w = 0;
    int screen_h = 0;
    get_screen_resolution(&screen_w, &screen_h);
    const int title_top = 2 * (screen_h / 3);
    const auto item_top = static_cast<float>(title_top + horizontal_items_below_title);
    auto item_left = [&](int i) {
        return static_cast<float>(screen_w / 2 - horizontal_item_width * i -
                                  horizontal_item_width / 2);
    };

    draw_line(menu.title, horizontal_title, static_cast<float>(title_top), 0.0f);
    for (int i = 0; i < menu.item_count; ++i) {
        if (i != highlighted) {
            draw_line(menu.item_label(i), horizontal_item, item_top, item_left(i));
        }
    }
    draw_line(menu.item_label(highlighted), horizontal_highlight, item_top, item_left(highlighted));
}

// Wrap-safe: the window ends once the clock has reached the deadline, also
// when the deadline lies past the clock's 32-bit wrap.
bool window_open(std::uint32_t deadline) {
    return static_cast<std::int32_t>(GetTickCount() - deadline) < 0;
}

} // namespace

void play_nav_sound() {
    play_sound_frontend(-1, "NAV_UP_DOWN", "HUD_FRONTEND_DEFAULT_SOUNDSET", false);
}

void run_menu(const Menu& menu, int& index) {
    for (;;) {
        const std::uint32_t deadline = GetTickCount() + input_window_ms;
        do {
            if (menu.layout == MenuLayout::vertical) {
                draw_vertical(menu, index);
            } else {
                draw_horizontal(menu, index);
            }
            scriptWait(0);
        } while (window_open(deadline));

        bool bSelect = false;
        bool bBack = false;
        bool bUp = false;
        bool bDown = false;
        read_menu_keys(bSelect, bBack, bUp, bDown);

        if (bSelect || (bBack && menu.back_confirms)) {
            play_nav_sound();
            if (menu.on_select(index, menu.context)) {
                return;
            }
        } else if (bBack) {
            return;
        } else if (bUp) {
            play_nav_sound();
            if (index == 0) {
                index = menu.item_count;
            }
            --index;
        } else if (bDown) {
            play_nav_sound();
            ++index;
            if (index == menu.item_count) {
                index = 0;
            }
        }
    }
}
