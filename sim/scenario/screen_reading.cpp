#include "scenario/screen_reading.h"

#include "game/menu_view.h"

#include <cmath>

namespace {

bool near(float a, float b) { return std::fabs(a - b) < 0.0005f; }

} // namespace

MenuSeen menu_seen(const FrameDrawing& frame) {
    MenuSeen menu;
    if (const std::optional<MenuView> view = menu_on_screen(frame)) {
        menu.shown = true;
        menu.title = view->title;
        menu.highlighted = view->highlighted_label;
        menu.rows = static_cast<int>(view->labels.size());
    }
    return menu;
}

// The status lines and the notification are centred texts at fixed heights:
// the availability line at the top, the banner at the bottom, the
// notification just above the banner.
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
