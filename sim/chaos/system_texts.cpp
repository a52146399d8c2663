#include "chaos/system_texts.h"

namespace {

const LogTextInfo log_table[] = {
    {LogText::header, "#Varnel Log\r\n"},
    {LogText::help, "#For help please visit https://varnel.example.org/help \r\n\r\n"},
    {LogText::kp0010, "KEYBIND: KP0010\r\n"},
    {LogText::kp0040, "KEYBIND: KP0040\r\n"},
    {LogText::kp0020, "KEYBIND: KP0020\r\n"},
    {LogText::kp0060, "KEYBIND: KP0060\r\n"},
    {LogText::kp0070, "KEYBIND: KP0070\r\n"},
    {LogText::kp0030, "KEYBIND: KP0030\r\n"},
    {LogText::kp0031, "KEYBIND: KP0031\r\n"},
    {LogText::kp0032, "KEYBIND: KP0032\r\n"},
    {LogText::generating, "CALLOUT: CI0010 -> GENERATING\r\n"},
    {LogText::yes, "CALLOUT: CI0010 -> CI0020 -> USER INPUT:YES\r\n"},
    {LogText::no, "CALLOUT: CI0010 -> CI0020 -> USER INPUT:NO\r\n"},
    {LogText::c1_0010, "CALLOUT: C1_0010\r\n"},
    {LogText::c1_0020, "CALLOUT: C1_0020\r\n"},
    {LogText::c1_0030, "CALLOUT: C1_0030\r\n"},
};

const char* const log_names[] = {
    "header", "help",   "KP0010",     "KP0040", "KP0020", "KP0060",  "KP0070",  "KP0030",
    "KP0031", "KP0032", "GENERATING", "YES",    "NO",     "C1_0010", "C1_0020", "C1_0030",
};

const char* const notifications[] = {"Fire and Rescue requested", "Paramedics requested",
                                     "Backup requested"};

const char* const status[] = {banner_text, available_text, "Unavailable"};

const char* const duty_menus[] = {
    // titles
    "Select Officer", "Partners", "Partner 1", "Partner 2", "Partner 3", "Partner 4", "Partner 5",
    "Partner 6", "Select Vehicle",
    // officer models
    "Male LSPD", "Female LSPD", "Highway Patrol", "Female Sheriff", "Male Sheriff", "Female Ranger",
    "Male Ranger", "Security", "Guard", "FIB Officer", "K9",
    // partner counts
    "None", "1", "2", "3", "4", "5", "6",
    // patrol vehicles
    "LSPD Stanier", "LSPD Buffalo", "LSPD Interceptor", "Unmarked Stanier", "Unmarked Buffalo",
    "Unmarked SUV", "Police Transport", "Police Bike", "Police Riot", "Sheriff Stanier",
    "Sheriff SUV", "Park Ranger", "Old Cruiser"};

const char* const offer[] = {offer_title, "Accept", "Decline"};

} // namespace

std::span<const LogTextInfo> log_texts() { return log_table; }

const char* log_text_name(LogText text) { return log_names[static_cast<int>(text)]; }

std::span<const char* const> notification_texts() { return notifications; }
std::span<const char* const> status_texts() { return status; }
std::span<const char* const> duty_menu_texts() { return duty_menus; }
std::span<const char* const> offer_texts() { return offer; }
