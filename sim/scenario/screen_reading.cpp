#include "scenario/screen_reading.h"

#include <cmath>

namespace {

bool near(float a, float b) { return std::fabs(a - b) < 0.0005f; }

// Menu lines are left-aligned; the title is the one line in the large font,
// the highlighted row the one in black on the larger item size.
bool is_title(const TextCommand& text) {
    return !text.style.centre && text.style.font == 1 && near(text.style.size, 0.5f);
}
bool is_item(const TextCommand& text) {
    return !text.style.centre && text.style.font == 0 &&
           (near(text.style.size, 0.35f) || near(text.style.size, 0.4f));
}
bool is_highlighted(const TextCommand& text) {
    return is_item(text) && near(text.style.size, 0.4f) && text.style.colour[0] == 0 &&
           text.style.colour[1] == 0 && text.style.colour[2] == 0;
}

} // namespace

MenuSeen menu_seen(const FrameDrawing& frame) {
    MenuSeen menu;
    for (const TextCommand& text : frame.texts) {
        if (is_title(text)) {
            menu.shown = true;
            menu.title = text.text;
        } else if (is_item(text)) {
            ++menu.rows;
            if (is_highlighted(text)) {
                menu.highlighted = text.text;
            }
        }
    }
    return menu;
}

HudSeen hud_seen(const FrameDrawing& frame) {
    HudSeen hud;
    for (const TextCommand& text : frame.texts) {
        if (!text.style.centre || !near(text.x, 0.5f)) {
            continue;
        }
        if (near(text.y, 0.015f)) {
            hud.status = true;
            hud.status_text = text.text;
        } else if (near(text.y, 0.95f)) {
            hud.banner = true;
            hud.banner_text = text.text;
        } else if (near(text.y, 0.9f)) {
            hud.notification = true;
            hud.notification_text = text.text;
        }
    }
    return hud;
}
