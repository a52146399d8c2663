#include "scenario/output_names.h"

#include "scenario/words.h"

#include <array>
#include <cctype>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_name_chars = 64;

// Names Windows gives to devices in every folder, whatever the extension.
bool windows_device_name(const std::string& name) {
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
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           std::isdigit(static_cast<unsigned char>(base[3])) != 0;
}

bool ends_with(const std::string& text, const char* tail) {
    const std::string end = tail;
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file a run writes into its folder: its own three, and the pictures
// (with the converter's scratch file, should a run have been cut short).
bool run_file_name(const std::string& name) {
    return name == "KORVAN.log" || name == "trace.txt" || name == "timeline.txt" ||
           ends_with(name, ".svg") || ends_with(name, ".png") || ends_with(name, ".svg.tmp");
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
    if (std::isalnum(static_cast<unsigned char>(name.front())) == 0) {
        return "it must start with a letter or a digit";
    }
    if (name.back() == '.') {
        return "it must not end with '.'";
    }
    if (windows_device_name(name)) {
        return "Windows keeps it for a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9)";
    }
    return {};
}

std::string run_folder_problem(const fs::path& dir) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(dir, ec);
    if (status.type() == fs::file_type::not_found) {
        return {};
    }
    if (status.type() != fs::file_type::directory) {
        return dir.string() + " is there and is not a folder";
    }
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(ec) || it->is_symlink(ec) || !run_file_name(name)) {
            return dir.string() + " holds " + printable(name) +
                   ", which no run writes; it is cleared only of an earlier run's files";
        }
    }
    if (ec) {
        return "cannot read the folder " + dir.string() + ": " + ec.message();
    }
    return {};
}

bool prepare_run_folder(const fs::path& dir, std::string& error) {
    error = run_folder_problem(dir);
    if (!error.empty()) {
        return false;
    }
    std::error_code ec;
    std::vector<fs::path> earlier;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        earlier.push_back(it->path());
    }
    for (const fs::path& file : earlier) {
        if (!fs::remove(file, ec) || ec) {
            error = "cannot remove " + file.string() + ": " + ec.message();
            return false;
        }
    }
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        error = "cannot make the folder " + dir.string();
        return false;
    }
    return true;
}
