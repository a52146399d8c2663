/*
 * Shows the banner and availability lines and clears any wanted level while the player is on duty,
 * and keeps one timed notification. show_notification stores a text and its deadline in the shared
 * plugin state, and draw_notification reads both back on later frames. status_hud_script doesn't
 * draw the notification, so that needs its own call each frame.
 */
#include "ui/hud.h"

#include "core/natives.h"
#include "core/plugin_state.h"
#include "core/scripts.h"
#include "platform/host.h"
#include "varnel_version.h"

#include <cstdint>
#include <cstdio>

namespace {

struct HudText {
    float scale;
    float size;
    int colour[4];
    float x;
    float y;
};

// The three texts share one style: centred, no shadow, a black edge.
void draw_hud_text(const char* text, const HudText& look) {
    set_text_font(0);
    set_text_scale(look.scale, look.size);
    set_text_colour(look.colour[0], look.colour[1], look.colour[2], look.colour[3]);
    set_text_wrap(0.0f, 1.0f);
    set_text_centre(true);
    set_text_dropshadow(0, 0, 0, 0, 0);
    set_text_edge(1, 0, 0, 0, 205);
    begin_text_display("STRING");
    add_text_component_string(text);
    end_text_display(look.x, look.y);
}

void draw_banner() {
    draw_hud_text(version_banner, {0.25f, 0.27f, {0, 145, 255, 200}, 0.5f, 0.95f});
}

void draw_availability() {
    const HudText look = state.available ? HudText{0.25f, 0.27f, {0, 170, 0, 200}, 0.5f, 0.015f}
                                         : HudText{0.25f, 0.27f, {255, 150, 0, 200}, 0.5f, 0.015f};
    draw_hud_text(state.available ? "Available" : "Unavailable", look);
}

} // namespace

void show_notification(const char* text, int duration_ms) {
    // Cuts a longer text to fit and still ends it with a null; the "%s" keeps percent signs in
    // text from being read as formats.
    std::snprintf(state.notify_text, sizeof state.notify_text, "%s", text);
    // 0 means "no notification", so a deadline that lands on 0 moves to 1;
    // but a notification with no time to show (clock at 0, 0 ms) stays none.
    const std::uint32_t until = GetTickCount() + static_cast<std::uint32_t>(duration_ms);
    if (until != 0) {
        state.notify_until = until;
    } else {
        state.notify_until = duration_ms > 0 ? 1 : 0;
    }
}

void draw_notification() {
    // The difference is read as signed, so a deadline past the clock's wrap works: at 0xFFFFFFF0 a
    // deadline of 10 gives -26, and the text still shows.
    if (state.notify_until == 0 ||
        static_cast<std::int32_t>(GetTickCount() - state.notify_until) >= 0) {
        return;
    }
    draw_hud_text(state.notify_text, {0.55f, 0.55f, {255, 255, 255, 255}, 0.5f, 0.9f});
}

void status_hud_script() {
    for (;;) {
        if (state.on_duty) {
            draw_banner();
            draw_availability();
            const int player = player_id();
            if (get_player_wanted_level(player) != 0) {
                clear_player_wanted_level(player);
            }
        }
        // Gives up control until the next frame; without it this endless loop would never return
        // to the host.
        scriptWait(0);
    }
}
