// What the plugin is expected to show the game: the scripts it registers, the
// keys it reads, the texts it logs, the services it calls and its version.
// The simulator checks the plugin against these, so they are stated here on
// their own and never taken from the plugin's sources; the version is the
// build's own, from the header the build writes.
#pragma once

#include "varnel_version.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The scripts, by their index in registration order (a trace entry's script).
inline constexpr int script_log_banner = 0;
inline constexpr int script_duty_watch = 1;
inline constexpr int script_status_hud = 2;
inline constexpr int script_keybind = 3;
inline constexpr int script_callout = 4;
inline constexpr int script_count = 5;
// Their names in messages, traces and timelines.
inline constexpr const char* script_names[script_count] = {"log_banner", "duty_watch", "status_hud",
                                                           "keybind", "callout"};

// The Windows virtual-key codes the plugin reads.
inline constexpr int vk_back = 0x08;
inline constexpr int vk_return = 0x0D;
inline constexpr int vk_space = 0x20;
inline constexpr int vk_e = 0x45;
inline constexpr int vk_numpad0 = 0x60;
inline constexpr int vk_numpad2 = 0x62;
inline constexpr int vk_numpad5 = 0x65;
inline constexpr int vk_numpad8 = 0x68;
inline constexpr int vk_f5 = 0x74;
inline constexpr int vk_f6 = 0x75;
inline constexpr int vk_f7 = 0x76;
inline constexpr int vk_f8 = 0x77;
inline constexpr int vk_f9 = 0x78;
inline constexpr int vk_lshift = 0xA0;

// The plugin's keys, each once: its code, the name a scenario uses for it
// (the one the timeline shows), another name a scenario may use, and what
// the plugin does with it. Duty keys first, then the menu keys.
struct KeyRow {
    int code;
    const char* name;
    const char* other_name; // or nullptr
    const char* action;
};
inline constexpr KeyRow key_rows[] = {
    {vk_f8, "F8", nullptr, "off duty: go on duty; on duty: available for callouts on or off"},
    {vk_f9, "F9", nullptr, "on duty: spotlight on or off"},
    {vk_f5, "F5", nullptr, "on duty: call fire and rescue"},
    {vk_f6, "F6", nullptr, "on duty: call paramedics"},
    {vk_f7, "F7", nullptr, "on duty: call police backup"},
    {vk_e, "E", nullptr, "on duty, locked on or aiming: hands up"},
    {vk_lshift, "LSHIFT", nullptr, "on duty: noted in the log only"},
    {vk_numpad8, "NUMPAD8", nullptr, "menu: up"},
    {vk_numpad2, "NUMPAD2", nullptr, "menu: down"},
    {vk_space, "SPACE", nullptr, "menu: select"},
    {vk_numpad5, "NUMPAD5", nullptr, "menu: select"},
    {vk_back, "BACK", "BACKSPACE", "menu: back (takes the row in the partner and offer menus)"},
    {vk_numpad0, "NUMPAD0", nullptr, "menu: back"},
    {vk_return, "RETURN", "ENTER", "menu: back"},
};

// The duty command keys: duty/availability, spotlight, fire, paramedics,
// backup, hands up, the logged Shift.
inline constexpr int duty_command_keys[] = {vk_f8, vk_f9, vk_f5, vk_f6, vk_f7, vk_e, vk_lshift};
// The menu keys in the order a menu reads them: select (Space, keypad 5),
// back (Backspace, keypad 0, Enter), up (keypad 8), down (keypad 2).
inline constexpr int menu_group_keys[] = {vk_space,  vk_numpad5, vk_back,   vk_numpad0,
                                          vk_return, vk_numpad8, vk_numpad2};
// A menu samples its keys once per input window, so a key held that long
// (10 frames of 16 ms) is seen by exactly one sample.
inline constexpr std::uint32_t menu_window_ms = 150;

// The plugin's one file, in the game's working folder.
inline constexpr const char* log_file_name = "KORVAN.log";

// The log texts as they stand in KORVAN.log: each line feed stored as CR LF.
inline constexpr const char* log_text_header = "#Varnel Log\r\n";
inline constexpr const char* log_text_help =
    "#For help please visit https://varnel.example.org/help \r\n\r\n";
inline constexpr const char* log_text_kp0010 = "KEYBIND: KP0010\r\n"; // F8 off duty: duty start
inline constexpr const char* log_text_kp0040 = "KEYBIND: KP0040\r\n"; // F8 on duty: availability
inline constexpr const char* log_text_kp0020 = "KEYBIND: KP0020\r\n"; // left Shift
inline constexpr const char* log_text_kp0060 = "KEYBIND: KP0060\r\n"; // E: hands up
inline constexpr const char* log_text_kp0070 = "KEYBIND: KP0070\r\n"; // F9: spotlight
inline constexpr const char* log_text_kp0030 = "KEYBIND: KP0030\r\n"; // F5: fire and rescue
inline constexpr const char* log_text_kp0031 = "KEYBIND: KP0031\r\n"; // F6: paramedics
inline constexpr const char* log_text_kp0032 = "KEYBIND: KP0032\r\n"; // F7: backup
inline constexpr const char* log_text_generating = "CALLOUT: CI0010 -> GENERATING\r\n";
inline constexpr const char* log_text_yes = "CALLOUT: CI0010 -> CI0020 -> USER INPUT:YES\r\n";
inline constexpr const char* log_text_no = "CALLOUT: CI0010 -> CI0020 -> USER INPUT:NO\r\n";
inline constexpr const char* log_text_c1_0010 = "CALLOUT: C1_0010\r\n"; // call area chosen
inline constexpr const char* log_text_c1_0020 = "CALLOUT: C1_0020\r\n"; // subject armed
inline constexpr const char* log_text_c1_0030 = "CALLOUT: C1_0030\r\n"; // callout over

// The two header texts every new log begins with.
inline const std::string log_header = std::string(log_text_header) + log_text_help;

// Every log text with a short name for reports, in the order of the list above.
struct LogTextRow {
    const char* name;
    const char* bytes;
};
inline constexpr LogTextRow log_text_rows[] = {
    {"header", log_text_header},
    {"help", log_text_help},
    {"KP0010", log_text_kp0010},
    {"KP0040", log_text_kp0040},
    {"KP0020", log_text_kp0020},
    {"KP0060", log_text_kp0060},
    {"KP0070", log_text_kp0070},
    {"KP0030", log_text_kp0030},
    {"KP0031", log_text_kp0031},
    {"KP0032", log_text_kp0032},
    {"GENERATING", log_text_generating},
    {"YES", log_text_yes},
    {"NO", log_text_no},
    {"C1_0010", log_text_c1_0010},
    {"C1_0020", log_text_c1_0020},
    {"C1_0030", log_text_c1_0030},
};

// The services the duty requests call, each with the incident slot that keeps
// its newest incident and the notification that confirms it.
inline constexpr int service_fire = 3;
inline constexpr int service_paramedics = 5;
inline constexpr int service_backup = 7;
struct ServiceRow {
    int code;
    int incident_slot;
    int key;
    const char* notification;
    const char* name;
};
inline constexpr ServiceRow service_rows[] = {
    {service_fire, 1, vk_f5, "Fire and Rescue requested", "fire and rescue"},
    {service_paramedics, 2, vk_f6, "Paramedics requested", "paramedics"},
    {service_backup, 3, vk_f7, "Backup requested", "police backup"},
};
// How long a request's notification shows.
inline constexpr int notification_ms = 3500;

// The banner line that shows the version while on duty: the build's one
// version (VARNEL_VERSION), as the plugin is built with it.
inline constexpr const char* banner_line_text = version_banner;
