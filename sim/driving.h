// Driving the plugin in the simulator as a player does: keys held between
// frames, menus answered when they are drawn. One way to play, over Sim, for
// the tests and the benchmarks.
#pragma once

#include "game/plugin_facts.h"
#include "sim.h"

#include <cstdint>
#include <functional>
#include <string>

// Holds the key for exactly one frame: the keybind script, idle, reads its
// keys every frame, so it sees the key once.
bool tap_key(Sim& sim, int vk);

// A command key tapped, then the 1000 ms command pause run out.
bool tap_command(Sim& sim, int vk);

// A menu key held for one input window (menu_window_ms), then left alone
// long enough for any reaction to finish and the menu to settle into its
// windows again.
bool press_menu_key(Sim& sim, int vk, std::uint32_t settle_ms = 300);

// Whether the text is drawn in the current frame.
bool drawn_now(Sim& sim, const std::string& text);

// Steps frame by frame until done() holds; false if it never did within
// limit_ms or the run failed. each_frame, if given, acts before every frame
// it runs (answering whatever comes up on the way).
bool run_until(Sim& sim, const std::function<bool()>& done, std::uint32_t limit_ms,
               const std::function<void()>& each_frame = {});

// Runs frames until the text is drawn in a frame; false after limit_ms.
bool run_until_drawn(Sim& sim, const std::string& text, std::uint32_t limit_ms = 10000);

// Waits for the menu with this title, moves the highlight down `downs` rows
// and answers with key. False if the menu never showed or the run failed.
bool answer_menu(Sim& sim, const std::string& title, int downs, int key);

// What a duty start chooses; the officer menu is always left with back,
// which keeps the default officer.
struct DutyChoices {
    int partners = 0;        // each of the first model
    bool patrol_car = false; // the first car, or none (back)
};

// A whole duty start: F8 off duty and every menu answered; returns once the
// player is free and the command pause is over.
bool go_on_duty_choosing(Sim& sim, DutyChoices choices);

// A duty start with no partners and no patrol car.
bool go_on_duty(Sim& sim);
