/*
 * Changes the player's model and then draws random clothes for it, keeping only combinations the
 * game accepts. Both functions yield to the host, so they must run inside a script.
 */
#include "duty/appearance.h"

#include "core/natives.h"
#include "core/random.h"
#include "duty/models.h"
#include "platform/host.h"

namespace {
constexpr int component_count = 12;
constexpr int attempts_per_component = 100;
constexpr int choices_per_draw = 10;
} // namespace

void switch_player_model(const char* model_name) {
    const int model = get_hash_key(model_name);
    if (!is_model_available(model)) {
        return;
    }
    // The model has to be in memory before set_player_model can use it; it is released again once
    // the player wears it.
    request_model_blocking(model);
    set_player_model(player_id(), model);
    randomize_outfit();
    set_model_as_no_longer_needed(model);
}

// The search itself never yields: one frame before it, 100 ms after it.
void randomize_outfit() {
    set_ped_default_component_variation(player_ped_id());
    scriptWait(0);
    for (int component = 0; component < component_count; ++component) {
        for (int attempt = 0; attempt < attempts_per_component; ++attempt) {
            // The remainder limits both numbers to 0..9, so higher variations are never tried. A
            // component whose 100 tries all fail keeps the default set above.
            const int drawable = next_random() % choices_per_draw;
            const int texture = next_random() % choices_per_draw;
            if (is_ped_component_variation_valid(player_ped_id(), component, drawable, texture)) {
                set_ped_component_variation(player_ped_id(), component, drawable, texture, 0);
                break;
            }
        }
    }
    scriptWait(100);
}
