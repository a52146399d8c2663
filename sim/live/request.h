// What the live page may ask of the server, checked as outside input: the
// Host and Origin headers against the loopback address and port (a page of
// another site, or a DNS name rebound to 127.0.0.1, is refused), and every
// input against the keys and events a scenario knows, in bounded sizes.
#pragma once

#include "live/break_points.h"
#include "scenario/scenario.h"

#include <string>
#include <string_view>

// The most a request body may hold.
constexpr std::size_t max_input_bytes = 1024;

// Host is 127.0.0.1:PORT, [::1]:PORT or localhost:PORT.
bool host_allowed(const std::string& host, int port);
// Origin is absent (a same-origin GET), or http:// and an allowed host.
bool origin_allowed(const std::string& origin, int port);

// The session's controls, which the page names "pause", "clock-wrap", "go-to"...
enum class Control {
    pause,
    resume,
    step,
    speed,
    save,
    clock_wrap,
    restart,
    go_to,
    back,
    undo,
    back_to_break
};

// Whether the control acts on the running game, and so is refused while none
// runs; the others are the recording's (save, going back, Start over).
bool control_needs_game(Control control);

struct LiveInput {
    enum class Kind { key, event, control, break_point };
    Kind kind = Kind::control;
    Control control = Control::pause;
    // key: the plugin's key by its scenario name, and its new state, or a
    // tap: held for one menu input window, as a scenario's press.
    std::string key;
    bool down = false;
    bool tap = false;
    // event: the event's name; event and control: the argument if it takes one.
    std::string action;
    int number = 0;            // partner number, speed (0: as fast as possible), or frame (go-to)
    int width = 0, height = 0; // screen size
    std::string model;
    // break_point: the break point to add, or (remove_break) the id in number
    // of the one to remove.
    BreakPoint break_point;
    bool remove_break = false;
};

// Reads one JSON input; false and why in error when it is not one the page
// may send.
bool parse_live_input(const std::string& body, LiveInput& input, std::string& error);

// The scenario line a key or event input stands for ("down F8", "press
// NUMPAD2", "kill partner 2", "screen 1280 720"); empty for controls and break points, which
// change nothing in the game.
std::string scenario_line(const LiveInput& input);
// The command a key or event input plays, read by the scenario grammar's own
// reader, with its line as source; false and why in error when there is none.
bool input_command(const LiveInput& input, Command& command, std::string& error);

// What an event acts on, which must exist when it comes: the callout's
// driver, its vehicle, the partner its number names; empty for an event that
// needs nothing. The names are those of the page's state.
inline constexpr std::string_view event_needs_subject = "subject";
inline constexpr std::string_view event_needs_subject_vehicle = "subject_vehicle";
inline constexpr std::string_view event_needs_partner = "partners";
std::string_view event_needs(const std::string& action);

// The page's tables, as JSON: the plugin's keys (scenario name, the browser
// keys that play it, the legend's name and what it does), the events it may
// send (name, the argument it takes, what it needs, its group, label and
// title), the controls (name, whether it needs the game), the speeds, the
// break points' kinds, the wanted levels and the screen sizes it offers. The
// page builds its buttons and choices from them and keeps no copy of its own.
std::string live_tables_json();
