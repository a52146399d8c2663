#include "scenario/key_names.h"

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
    {"F5", 0x74},      {"F6", 0x75},        {"F7", 0x76},      {"F8", 0x77},
    {"F9", 0x78},      {"E", 0x45},         {"LSHIFT", 0xA0},  {"SPACE", 0x20},
    {"NUMPAD0", 0x60}, {"NUMPAD2", 0x62},   {"NUMPAD5", 0x65}, {"NUMPAD8", 0x68},
    {"BACK", 0x08},    {"BACKSPACE", 0x08}, {"RETURN", 0x0D},  {"ENTER", 0x0D},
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
