/*
 * Plays the simulator through key presses and frame steps, from one tap up to a whole duty start.
 * The larger actions chain the smaller ones and stop at the first that returns false, whether the
 * run failed or a wait timed out.
 */
#include "driving.h"

#include "game/plugin_facts.h"
#include "game/world.h"

bool tap_key(Sim& sim, int vk) {
    sim.set_key(vk, true);
    const bool running = sim.step();
    // Released even when the step failed, so the key is not left held.
    sim.set_key(vk, false);
    return running && sim.ok();
}

bool tap_command(Sim& sim, int vk) { return tap_key(sim, vk) && sim.run_ms(1100); }

bool press_menu_key(Sim& sim, int vk, std::uint32_t settle_ms) {
    return sim.hold_key(vk, menu_window_ms) && sim.run_ms(settle_ms);
}

bool drawn_now(Sim& sim, const std::string& text) {
    for (const TextCommand& command : sim.world().screen.current.texts) {
        if (command.text == text) {
            return true;
        }
    }
    return false;
}

// `done` is checked before any step, so this can succeed without running a frame.
bool run_until(Sim& sim, const std::function<bool()>& done, std::uint32_t limit_ms,
               const std::function<void()>& each_frame) {
    const std::uint32_t start = sim.now();
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right even if the clock wraps.
        if (sim.now() - start >= limit_ms) {
            return false;
        }
        if (each_frame) {
            each_frame();
        }
        if (!sim.step()) {
            return false;
        }
    }
    return true;
}

bool run_until_drawn(Sim& sim, const std::string& text, std::uint32_t limit_ms) {
    const std::uint32_t start = sim.now();
    while (sim.now() - start < limit_ms) {
        // Steps before looking, so a text already on screen counts only if the next frame draws it
        // too.
        if (!sim.step()) {
            return false;
        }
        if (drawn_now(sim, text)) {
            return true;
        }
    }
    return false;
}

bool answer_menu(Sim& sim, const std::string& title, int downs, int key) {
    if (!run_until_drawn(sim, title)) {
        return false;
    }
    for (int i = 0; i < downs; ++i) {
        if (!press_menu_key(sim, vk_numpad2)) {
            return false;
        }
    }
    return press_menu_key(sim, key);
}

bool go_on_duty_choosing(Sim& sim, DutyChoices choices) {
    if (!tap_key(sim, vk_f8) || !answer_menu(sim, "Select Officer", 0, vk_back) ||
        !answer_menu(sim, "Partners", choices.partners, vk_space)) {
        return false;
    }
    // Two partners means two rows down in "Partners", then the menus "Partner 1" and "Partner 2".
    for (int k = 1; k <= choices.partners; ++k) {
        if (!answer_menu(sim, "Partner " + std::to_string(k), 0, vk_space)) {
            return false;
        }
    }
    return answer_menu(sim, "Select Vehicle", 0, choices.patrol_car ? vk_space : vk_back) &&
           sim.run_ms(2200);
}

bool go_on_duty(Sim& sim) { return go_on_duty_choosing(sim, {}); }
