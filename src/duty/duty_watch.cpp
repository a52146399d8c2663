// The duty watch script, and the end of a shift on the player's death.
#include "core/natives.h"
#include "core/plugin_state.h"
#include "core/scripts.h"
#include "duty/models.h"
#include "platform/host.h"
#include "ui/hud.h"

#include <cstdint>

namespace {

constexpr int released_partner_slots = 4;

// The spotlight: a fixed world direction, so the light does not follow the
// player's heading, and a light grey.
constexpr float spotlight_direction[3] = {0.0f, 90.0f, 0.0f};
constexpr int spotlight_grey = 200;
constexpr float spotlight_distance = 10.0f;
constexpr float spotlight_brightness = 20.6f;
constexpr float spotlight_roundness = 1.0f;
constexpr float spotlight_radius = 30.0f;
constexpr float spotlight_falloff = 1.0f;

void draw_spotlight() {
    const Vector3 player_coords = get_entity_coords(player_ped_id(), true);
    draw_spot_light(player_coords.x, player_coords.y, player_coords.z, spotlight_direction[0],
                    spotlight_direction[1], spotlight_direction[2], spotlight_grey, spotlight_grey,
                    spotlight_grey, spotlight_distance, spotlight_brightness, spotlight_roundness,
                    spotlight_radius, spotlight_falloff);
}

// Ends only once the deadline lies strictly behind the clock, wrap-safe; 0
// means nothing is pending.
void end_fake_wanted_level() {
    if (state.fake_wanted_until != 0 &&
        static_cast<std::int32_t>(GetTickCount() - state.fake_wanted_until) > 0) {
        set_fake_wanted_level(0);
        state.fake_wanted_until = 0;
    }
}

// Returns at once while the player lives. After a death: releases partners 0 to 3, puts the default
// character on with default clothes, waits until the player is alive again and only then clears
// on_duty.
void reset_after_death() {
    if (!does_entity_exist(player_ped_id())) {
        return;
    }
    if (!is_entity_dead(player_ped_id())) {
        return;
    }
    for (int slot = 0; slot < released_partner_slots; ++slot) {
        if (does_entity_exist(state.partners[slot])) {
            set_ped_as_no_longer_needed(&state.partners[slot]);
        }
    }
    // No availability check: the default character is always there.
    const int model = get_hash_key("player_zero");
    request_model_blocking(model);
    set_player_model(player_id(), model);
    set_ped_default_component_variation(player_ped_id());
    set_model_as_no_longer_needed(model);
    while (is_entity_dead(player_ped_id())) {
        scriptWait(0);
    }
    state.on_duty = false;
}

} // namespace

void duty_watch_script() {
    for (;;) {
        reset_after_death();
        draw_notification();
        if (state.spotlight_on) {
            draw_spotlight();
        }
        if (state.on_duty) {
            set_police_radar_blips(true);
        }
        end_fake_wanted_level();
        scriptWait(0);
    }
}
