// Every text the plugin can write to KORVAN.log or draw, as the player sees
// it. The chaos checks hold the plugin's output against these lists.
#pragma once

#include <span>

// Log texts as they stand in the file: each line feed stored as CR LF.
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
};

struct LogTextInfo {
    LogText text;
    const char* bytes;
};

std::span<const LogTextInfo> log_texts();
const char* log_text_name(LogText text);

// What each script may draw.
std::span<const char* const> notification_texts();
std::span<const char* const> status_texts();
std::span<const char* const> duty_menu_texts();
std::span<const char* const> offer_texts();

constexpr const char* banner_text = "Varnel 0.11a";
constexpr const char* available_text = "Available";
constexpr const char* offer_title = "Respond to Suspicous Persons";
