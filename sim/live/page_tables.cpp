// The page's tables, served as /api/tables: the rows the server reads the
// page's inputs by, with what the page shows of each.
#include "game/defaults.h"
#include "game/plugin_facts.h"
#include "live/input_tables.h"
#include "live/request.h"
#include "scenario/limits.h"

#include <nlohmann/json.hpp>

namespace {

// The browser's keys (KeyboardEvent.code) that play each of the plugin's
// keys, and the legend's name for it. Many laptops have no keypad: the
// arrows stand in for Numpad 8 and 2 (the recording keeps the plugin's keys).
struct BrowserKey {
    int code;
    std::array<std::string_view, 2> browser; // the second may be empty
    std::string_view label;
};
constexpr BrowserKey browser_keys[] = {
    {vk_f8, {"F8"}, "F8"},
    {vk_f9, {"F9"}, "F9"},
    {vk_f5, {"F5"}, "F5"},
    {vk_f6, {"F6"}, "F6"},
    {vk_f7, {"F7"}, "F7"},
    {vk_e, {"KeyE"}, "E"},
    {vk_lshift, {"ShiftLeft"}, "Left Shift"},
    {vk_numpad8, {"Numpad8", "ArrowUp"}, "Numpad 8 or ↑"},
    {vk_numpad2, {"Numpad2", "ArrowDown"}, "Numpad 2 or ↓"},
    {vk_space, {"Space"}, "Space"},
    {vk_numpad5, {"Numpad5"}, "Numpad 5"},
    {vk_back, {"Backspace"}, "Backspace"},
    {vk_numpad0, {"Numpad0"}, "Numpad 0"},
    {vk_return, {"Enter", "NumpadEnter"}, "Enter"},
};

// The screen sizes the page offers, the default first: common displays.
struct ScreenSize {
    int width, height;
};
constexpr ScreenSize screen_sizes[] = {
    {default_screen_w, default_screen_h},
    {1280, 720},
    {2560, 1440},
    {3840, 2160},
    {1600, 1200},
    {1024, 768},
    {3440, 1440},
};

} // namespace

std::string live_tables_json() {
    nlohmann::json keys = nlohmann::json::array();
    for (const KeyRow& key : key_rows) {
        for (const BrowserKey& browser : browser_keys) {
            if (browser.code != key.code) {
                continue;
            }
            nlohmann::json codes = nlohmann::json::array();
            for (const std::string_view code : browser.browser) {
                if (!code.empty()) {
                    codes.push_back(code);
                }
            }
            keys.push_back({{"key", key.name},
                            {"browser", codes},
                            {"label", browser.label},
                            {"action", key.action}});
        }
    }
    nlohmann::json rows = nlohmann::json::array();
    for (const EventRow& row : live_events) {
        rows.push_back({{"event", row.name},
                        {"argument", event_argument_names[static_cast<std::size_t>(row.argument)]},
                        {"needs", row.needs},
                        {"group", row.group},
                        {"label", row.label},
                        {"title", row.title}});
    }
    nlohmann::json control_json = nlohmann::json::array();
    for (const ControlRow& row : live_controls) {
        control_json.push_back({{"control", row.name}, {"needs_game", row.needs_game}});
    }
    nlohmann::json speed_json = nlohmann::json::array();
    for (const SpeedRow& row : live_speeds) {
        speed_json.push_back({{"speed", row.speed}, {"label", row.label}});
    }
    nlohmann::json sizes = nlohmann::json::array();
    for (const ScreenSize& size : screen_sizes) {
        sizes.push_back({size.width, size.height});
    }
    // A level of 0 is the event that clears it.
    nlohmann::json wanted = nlohmann::json::array();
    for (int level = 1; level <= max_wanted_level; ++level) {
        wanted.push_back(level);
    }
    return nlohmann::json{{"keys", keys},
                          {"events", rows},
                          {"controls", control_json},
                          {"speeds", speed_json},
                          {"break_kinds", break_kinds_json()},
                          {"wanted_levels", wanted},
                          {"screen_sizes", sizes}}
        .dump();
}
