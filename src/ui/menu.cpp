#include "ui/menu.h"

#include "core/natives.h"
#include "platform/host.h"
#include "ui/keys.h"
#include "ui/menu_line.h"

#include <cstdint>

namespace {

constexpr std::uint32_t input_window_ms = 150;

void draw_vertical(const Menu& menu, int highlighted) {
    draw_menu_line(menu.title, 150.0f, 15.0f, 0.0f, 0.0f, 5.0f, false, true);
    for (int i = 0; i < menu.item_count; ++i) {
        if (i != highlighted) {
            draw_menu_line(menu.item_label(i), 150.0f, 9.0f, static_cast<float>(60 + 36 * i), 0.0f,
                           9.0f, false, false);
        }
    }
    draw_menu_line(menu.item_label(highlighted), 151.0f, 11.0f,
                   static_cast<float>(56 + 36 * highlighted), 0.0f, 7.0f, true, false);
}

// Item 0 centred, each further item 250 pixels to the left of the one before;
// positions in whole pixels from the screen size of this frame.
void draw_horizontal(const Menu& menu, int highlighted) {
    int screen_w = 0;
    int screen_h = 0;
    get_screen_resolution(&screen_w, &screen_h);
    const int title_top = 2 * (screen_h / 3);
    const int item_top = title_top + 100;
    auto item_left = [&](int i) { return static_cast<float>(screen_w / 2 - 250 * i - 125); };

    draw_menu_line(menu.title, 250.0f, 15.0f, static_cast<float>(title_top), 0.0f, 5.0f, false,
                   true);
    for (int i = 0; i < menu.item_count; ++i) {
        if (i != highlighted) {
            draw_menu_line(menu.item_label(i), 250.0f, 9.0f, static_cast<float>(item_top),
                           item_left(i), 9.0f, false, false);
        }
    }
    draw_menu_line(menu.item_label(highlighted), 250.0f, 11.0f, static_cast<float>(item_top),
                   item_left(highlighted), 7.0f, true, false);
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
