#include "scenario/key_names.h"

#include "game/plugin_facts.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

struct KeyName {
    const char* name;
    int code;
};

// The keys the plugin reads, by their Windows names; the first name of a code
// is the one the timeline shows.
const KeyName key_names[] = {
    {"F5", vk_f5},           {"F6", vk_f6},           {"F7", vk_f7},
    {"F8", vk_f8},           {"F9", vk_f9},           {"E", vk_e},
    {"LSHIFT", vk_lshift},   {"SPACE", vk_space},     {"NUMPAD0", vk_numpad0},
    {"NUMPAD2", vk_numpad2}, {"NUMPAD5", vk_numpad5}, {"NUMPAD8", vk_numpad8},
    {"BACK", vk_back},       {"BACKSPACE", vk_back},  {"RETURN", vk_return},
    {"ENTER", vk_return},
};

bool same_name(const std::string& text, const char* name) {
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) !=
                                    static_cast<unsigned char>(name[i])) {
            return false;
        }
    }
    return i == text.size();
}

} // namespace

int key_code(const std::string& name) {
    for (const KeyName& key : key_names) {
        if (same_name(name, key.name)) {
            return key.code;
        }
    }
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        char* end = nullptr;
        const long code = std::strtol(name.c_str() + 2, &end, 16);
        if (*end == '\0' && name.size() <= 4 && code > 0 && code < 256) {
            return static_cast<int>(code);
        }
    }
    return -1;
}

std::string key_name(int code) {
    for (const KeyName& key : key_names) {
        if (key.code == code) {
            return key.name;
        }
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", code);
    return hex;
}

const char* key_name_list() {
    return "F5 F6 F7 F8 F9 E LSHIFT SPACE NUMPAD0 NUMPAD2 NUMPAD5 NUMPAD8 BACK (BACKSPACE) "
           "RETURN (ENTER), or a virtual-key code in hex such as 0x77";
}
