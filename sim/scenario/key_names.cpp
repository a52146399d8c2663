/*
 * Translates between key names and virtual-key codes by scanning one table, key_rows. Both
 * directions take the first row that matches, so the order of the rows decides between duplicates.
 * Codes without a row are written and read in hex.
 */
#include "scenario/key_names.h"

#include "game/plugin_facts.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Only text is raised to upper case, so a table name holding a lower-case letter would match
// nothing.
bool same_name(const std::string& text, const char* name) {
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) !=
                                    static_cast<unsigned char>(name[i])) {
            return false;
        }
    }
    // Leftover text is no match: F12 against F1 stops with i at 2 of 3.
    return i == text.size();
}

} // namespace

int key_code(const std::string& name) {
    for (const KeyRow& key : key_rows) {
        if (same_name(name, key.name) ||
            (key.other_name != nullptr && same_name(name, key.other_name))) {
            return key.code;
        }
    }
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        char* end = nullptr;
        const long code = std::strtol(name.c_str() + 2, &end, 16);
        // The length check allows two digits at most, so 0x077 is refused although its value would
        // fit; *end refuses 0x4G.
        if (*end == '\0' && name.size() <= 4 && code > 0 && code < 256) {
            return static_cast<int>(code);
        }
    }
    return -1;
}

std::string key_name(int code) {
    for (const KeyRow& key : key_rows) {
        if (key.code == code) {
            return key.name;
        }
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", code);
    return hex;
}

const char* key_name_list() {
    // Static, so the returned pointer stays valid after the call.
    static const std::string list = [] {
        std::string names;
        for (const KeyRow& key : key_rows) {
            names += key.name;
            if (key.other_name != nullptr) {
                names += std::string(" (") + key.other_name + ")";
            }
            names += " ";
        }
        return names.substr(0, names.size() - 1) + ", or a virtual-key code in hex such as 0x77";
    }();
    return list.c_str();
}
