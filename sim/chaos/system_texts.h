// Every text the plugin can write to KORVAN.log or draw, as the player sees
// it. The chaos checks hold the plugin's output against these lists.
#pragma once

#include "game/plugin_facts.h"

#include <span>

// The log texts, in the order of log_text_rows.
enum class LogText {
    header,
    help,
    kp0010,
    kp0040,
    kp0020,
    kp0060,
    kp0070,
    kp0030,
    kp0031,
    kp0032,
    generating,
    yes,
    no,
    c1_0010,
    c1_0020,
    c1_0030,
    count
};
static_assert(std::size(log_text_rows) == static_cast<std::size_t>(LogText::count));

inline const char* log_text_name(LogText text) {
    return log_text_rows[static_cast<std::size_t>(text)].name;
}

// What the drawing scripts may draw besides the banner and the requests'
// notifications (both among the plugin's facts).
inline constexpr const char* available_text = "Available";
inline constexpr const char* unavailable_text = "Unavailable";
std::span<const char* const> duty_menu_texts();
std::span<const char* const> offer_texts();
