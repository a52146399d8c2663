// A scenario: the commands of one scenario file, ready to run. The text
// format is described in docs/scenarios.md.
#pragma once

#include "game/defaults.h"

#include <cstdint>
#include <string>
#include <vector>

// Something in the world a command can point at.
struct EntityRef {
    enum class Kind { none, player, subject, subject_vehicle, partner };
    Kind kind = Kind::none;
    int number = 0; // partner number, counted from 1
};

// A fact about the game that `expect` checks now and `wait-until` waits for.
struct Condition {
    enum class Kind {
        log,          // the log holds text, after the previous log match
        menu,         // a menu is on screen (with this title, this row highlighted)
        highlight,    // a menu has this row highlighted
        status,       // the availability line is drawn (with this text)
        banner,       // the banner is drawn (with this text)
        notification, // a notification is drawn (with this text)
        text,         // any text on screen reads this
        wanted,       // the stars the game shows
        player_dead,
        player_alive,
        player_model,
        player_vehicle, // the player sits in a vehicle (of this model)
        partners,       // live partners the plugin created
        subject_alive,  // the callout's driver exists and lives
        subject_dead,
        subject_gone, // no driver, or it was deleted
    };
    Kind kind = Kind::log;
    bool negated = false;
    bool has_text = false;
    std::string text;
    std::string row; // menu: the highlighted row, when given
    int number = 0;
};

struct Command {
    enum class Op {
        hold,        // key down for ms, then up
        key_down,    // key down until released
        key_up,      // key released
        wait,        // run ms of game time
        wait_until,  // run until the condition holds, at most ms
        expect,      // the condition holds now
        kill,        // entity dies
        revive,      // the player comes back to life
        remove,      // entity leaves the world
        models,      // models made available or not
        target,      // what the player locks on to or aims at
        screen_size, // the display's size
        canvas_size, // what get_screen_resolution answers (never other than 1280x720 in the game)
        give_wanted, // the player gets a wanted level
        picture,     // the current frame under a name
    };
    Op op = Op::wait;
    int line = 0;
    std::string source; // the line as written, for messages
    int key = 0;
    std::uint32_t ms = 0;
    Condition condition;
    EntityRef entity;
    bool free_aim = false;  // target: free aim rather than locked on
    bool available = false; // models: the state to set
    std::vector<std::string> names;
    int width = 0;
    int height = 0;
    int number = 0;
};

struct Scenario {
    std::string path;         // as messages show it: control bytes escaped
    std::string name;         // the file's stem: names its output folder
    int lines = 0;            // lines in the file, for progress
    std::size_t pictures = 0; // picture commands read so far
    std::uint32_t start_tick = default_start_tick;
    int screen_w = default_screen_w;
    int screen_h = default_screen_h;
    int canvas_w = game_canvas_width;
    int canvas_h = game_canvas_height;
    std::vector<Command> commands;
};

// "1:04.256": game time since the start of a run.
std::string format_game_time(std::uint32_t ms);
