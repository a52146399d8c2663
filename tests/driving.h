// Driving the plugin in the simulator as a player does: keys held between
// frames, menus answered when they are drawn. Shared by every test that plays.
#pragma once

#include "game/plugin_facts.h"
#include "game/world.h"
#include "sim.h"

#include <cstdint>
#include <functional>
#include <string>

// The two header texts every new log begins with.
inline const std::string log_header = std::string(log_text_header) + log_text_help;

// Holds the key for exactly one frame: the keybind script, idle, reads its
// keys every frame, so it sees the key once.
inline bool tap_key(Sim& sim, int vk) {
    sim.set_key(vk, true);
    const bool running = sim.step();
    sim.set_key(vk, false);
    return running && sim.ok();
}

// A command key tapped, then the 1000 ms command pause run out.
inline bool tap_command(Sim& sim, int vk) { return tap_key(sim, vk) && sim.run_ms(1100); }

// A menu samples its keys once per input window, so a key held that long
// (10 frames of 16 ms) is seen by exactly one sample.
inline constexpr std::uint32_t menu_window_ms = 150;

// A menu key held for one input window, then left alone long enough for any
// reaction to finish and the menu to settle into its windows again.
inline bool press_menu_key(Sim& sim, int vk, std::uint32_t settle_ms = 300) {
    return sim.hold_key(vk, menu_window_ms) && sim.run_ms(settle_ms);
}

// Whether the text is drawn in the current frame.
inline bool drawn_now(Sim& sim, const std::string& text) {
    for (const TextCommand& command : sim.world().screen.current.texts) {
        if (command.text == text) {
            return true;
        }
    }
    return false;
}

// Steps frame by frame until done() holds; false if it never did within
// limit_ms or the run failed.
inline bool run_until(Sim& sim, const std::function<bool()>& done, std::uint32_t limit_ms) {
    const std::uint32_t start = sim.now();
    while (!done()) {
        if (sim.now() - start >= limit_ms || !sim.step()) {
            return false;
        }
    }
    return true;
}

// Runs frames until the text is drawn in a frame; false after limit_ms.
inline bool run_until_drawn(Sim& sim, const std::string& text, std::uint32_t limit_ms = 10000) {
    const std::uint32_t start = sim.now();
    while (sim.now() - start < limit_ms) {
        if (!sim.step()) {
            return false;
        }
        if (drawn_now(sim, text)) {
            return true;
        }
    }
    return false;
}

// Waits for the menu with this title, moves the highlight down `downs` rows
// and answers with key. False if the menu never showed or the run failed.
inline bool answer_menu(Sim& sim, const std::string& title, int downs, int key) {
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

// What a duty start chooses; the officer menu is always left with back,
// which keeps the default officer.
struct DutyChoices {
    int partners = 0;        // each of the first model
    bool patrol_car = false; // the first car, or none (back)
};

// A whole duty start: F8 off duty and every menu answered; returns once the
// player is free and the command pause is over.
inline bool go_on_duty_choosing(Sim& sim, DutyChoices choices) {
    if (!tap_key(sim, vk_f8) || !answer_menu(sim, "Select Officer", 0, vk_back) ||
        !answer_menu(sim, "Partners", choices.partners, vk_space)) {
        return false;
    }
    for (int k = 1; k <= choices.partners; ++k) {
        if (!answer_menu(sim, "Partner " + std::to_string(k), 0, vk_space)) {
            return false;
        }
    }
    return answer_menu(sim, "Select Vehicle", 0, choices.patrol_car ? vk_space : vk_back) &&
           sim.run_ms(2200);
}

// A duty start with no partners and no patrol car.
inline bool go_on_duty(Sim& sim) { return go_on_duty_choosing(sim, {}); }
