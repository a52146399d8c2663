/*
 * Judges whether a name can stand as one file or folder name, and returns the first objection
 * found or an empty string. The order of the checks matters: the test for an empty name comes
 * first because front and back need a character. The device check comes last and sees names
 * already limited to plain characters.
 */
#include "scenario/output_names.h"

#include "scenario/limits.h"
#include "scenario/words.h"

#include <array>
#include <cctype>

namespace {

// Names Windows gives to devices in every folder, whatever the extension.
bool windows_device_name(const std::string& name) {
    // Cut at the first dot: nul.tar.gz gives NUL.
    std::string base = name.substr(0, name.find('.'));
    for (char& c : base) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    constexpr std::array<const char*, 6> fixed = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : fixed) {
        if (base == device) {
            return true;
        }
    }
    // COM1 and lpt9.txt match here; COM10 is too long.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           std::isdigit(static_cast<unsigned char>(base[3])) != 0;
}

} // namespace

std::string output_name_problem(const std::string& name) {
    if (name.empty()) {
        return "it is empty";
    }
    if (name.size() > max_name_chars) {
        return "it is longer than " + std::to_string(max_name_chars) + " characters";
    }
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '_' && c != '.') {
            return "it holds '" + printable(std::string(1, c)) +
                   "'; names use letters, digits, '-', '_' and '.'";
        }
    }
    // Refuses "." and "..", which pass the character check.
    if (std::isalnum(static_cast<unsigned char>(name.front())) == 0) {
        return "it must start with a letter or a digit";
    }
    // Windows drops a trailing dot, so two names could mean one file.
    if (name.back() == '.') {
        return "it must not end with '.'";
    }
    if (windows_device_name(name)) {
        return "Windows keeps it for a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9)";
    }
    return {};
}
