#include "scenario/run_folder.h"

#include "game/plugin_facts.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "scenario/output_names.h"
#include "scenario/words.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The marker's first line: the folder tells whoever finds it what it is.
constexpr const char* marker_header =
    "varnel-sim made this folder for a run. A run clears it of the files named below, and of "
    "nothing else.";

constexpr const char* rule = "a run clears only a folder a run made, and only of run files";

// The files every run writes: the plugin's log, the trace and the timeline.
constexpr const char* own_files[] = {log_file_name, "trace.txt", "timeline.txt"};

// A picture's files: the SVG, the PNG, and the converter's scratch copy
// (left behind only by a run cut short).
constexpr const char* picture_suffixes[] = {".svg", ".png", ".png.svg.tmp"};

// A name a marker may hold: one a run writes, so that even a marker written
// by hand names nothing but a run's own kinds of files.
bool run_file_name(const std::string& name) {
    if (std::find(std::begin(own_files), std::end(own_files), name) != std::end(own_files) ||
        name == compare_report_name) {
        return true;
    }
    for (const std::string suffix : picture_suffixes) {
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            output_name_problem(name.substr(0, name.size() - suffix.size())).empty()) {
            return true;
        }
    }
    return false;
}

// What is in a folder, looked at without changing anything.
struct Folder {
    bool marked = false;
    std::vector<std::string> listed;  // the names the marker gives
    std::vector<std::string> entries; // everything else in it
};

// Reads the marker's names; false when it is not a run's marker. An empty
// marker is one: a run stopped between making it and writing it.
bool read_marker(const fs::path& path, std::vector<std::string>& names) {
    const InputFile file = read_input_file(path.string(), marker_max_bytes);
    if (file.result != InputRead::read) {
        return false;
    }
    std::istringstream lines(file.text);
    std::string line;
    if (!std::getline(lines, line)) {
        return true;
    }
    if (line != marker_header) {
        return false;
    }
    while (std::getline(lines, line)) {
        if (!run_file_name(line)) {
            return false;
        }
        names.push_back(line);
    }
    return true;
}

// Whether name is the scratch copy of a listed file (or of the marker) that
// a run stopped while writing it left behind.
bool scratch_of_listed(const std::string& name, const std::vector<std::string>& listed) {
    const std::string suffix = new_file_scratch_suffix;
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string file = name.substr(0, name.size() - suffix.size());
    return file == run_marker_name || std::find(listed.begin(), listed.end(), file) != listed.end();
}

// The path itself, or the nearest folder above it, that exists.
fs::path nearest_existing(const fs::path& path) {
    std::error_code ec;
    fs::path above = fs::absolute(path, ec);
    while (!fs::exists(above, ec) && above.has_relative_path()) {
        above = above.parent_path();
    }
    return above;
}

// Why the run could not make dir, or empty: the nearest folder above it
// that exists must let this user write in it.
std::string cannot_make(const fs::path& dir) {
    std::error_code ec;
    const fs::path above = nearest_existing(dir);
    if (!fs::is_directory(above, ec)) {
        return "cannot make the folder " + shown_path(dir.string()) + ": " +
               shown_path(above.string()) + " is a file";
    }
    if (!can_write_in(above.string())) {
        return "cannot make the folder " + shown_path(dir.string()) + ": " +
               shown_path(above.string()) + " is not writable";
    }
    return {};
}

std::string look(const fs::path& dir, Folder& folder) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(dir, ec);
    if (status.type() == fs::file_type::not_found) {
        return cannot_make(dir);
    }
    if (ec) {
        return "cannot read the folder " + shown_path(dir.string()) + ": " + ec.message();
    }
    if (status.type() == fs::file_type::symlink) {
        return shown_path(dir.string()) +
               " is a symbolic link; a run writes only into a folder of its own";
    }
    if (status.type() != fs::file_type::directory) {
        return shown_path(dir.string()) + " is there and is not a folder";
    }
    std::vector<fs::directory_entry> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        found.push_back(*it);
    }
    if (ec) {
        return "cannot read the folder " + shown_path(dir.string()) + ": " + ec.message();
    }
    std::sort(found.begin(), found.end());
    for (const fs::directory_entry& entry : found) {
        const std::string name = entry.path().filename().string();
        const bool plain = entry.symlink_status(ec).type() == fs::file_type::regular;
        if (name == run_marker_name) {
            folder.marked = plain && read_marker(entry.path(), folder.listed);
            if (!folder.marked) {
                return shown_path(dir.string()) + " holds a " + run_marker_name +
                       " that no run wrote; " + rule;
            }
        } else {
            folder.entries.push_back(name);
            if (!plain) {
                return shown_path(dir.string()) + " holds " + printable(name) +
                       ", which is no plain file a run wrote; " + rule;
            }
        }
    }
    if (!folder.marked && !folder.entries.empty()) {
        return shown_path(dir.string()) + " holds " + printable(folder.entries.front()) +
               " and has no " + run_marker_name + ", so no run made it; " + rule +
               ". (Folders of runs from before runs marked them have none: remove such a " +
               "folder yourself, or choose another --out.)";
    }
    for (const std::string& name : folder.entries) {
        if (std::find(folder.listed.begin(), folder.listed.end(), name) == folder.listed.end() &&
            !scratch_of_listed(name, folder.listed)) {
            return shown_path(dir.string()) + " holds " + printable(name) +
                   ", which no run wrote there; " + rule;
        }
    }
    if (!can_write_in(dir.string())) {
        return shown_path(dir.string()) +
               " is not writable: a run could neither clear it nor write in it";
    }
    return {};
}

std::string in_use(const fs::path& dir) {
    return shown_path(dir.string()) +
           " is in use by another run; wait for it to end, or choose another --out";
}

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Why --out cannot hold folders, or empty: it is a folder, or can be made
// one (the nearest thing above it that exists is a folder).
std::string out_folder_problem(const std::string& out_dir) {
    std::error_code ec;
    const fs::path above = nearest_existing(out_dir);
    if (fs::is_directory(above, ec)) {
        return {};
    }
    return "varnel-sim: --out " + printable(out_dir, std::string::npos) +
           (above == fs::absolute(out_dir, ec)
                ? ": there is a file of that name; --out needs a folder"
                : ": cannot be made, " + shown_path(above.string()) + " is a file");
}

} // namespace

std::vector<std::string> run_file_names(const Scenario& scenario) {
    std::vector<std::string> names(std::begin(own_files), std::end(own_files));
    for (const Command& command : scenario.commands) {
        if (command.op == Command::Op::picture) {
            for (const char* suffix : picture_suffixes) {
                names.push_back(command.names.front() + suffix);
            }
        }
    }
    // The pictures' in order, each once: a name may be taken twice.
    const auto pictures = names.begin() + std::size(own_files);
    std::sort(pictures, names.end());
    names.erase(std::unique(pictures, names.end()), names.end());
    return names;
}

std::string run_folder_problem(const fs::path& dir) {
    Folder folder;
    if (std::string problem = look(dir, folder); !problem.empty() || !folder.marked) {
        return problem;
    }
    FileLock probe;
    std::string error;
    switch (lock_file((dir / run_marker_name).string(), false, probe, error)) {
    case LockResult::locked:
        unlock_file(probe);
        return {};
    case LockResult::held_elsewhere:
        return in_use(dir);
    case LockResult::failed:
        break;
    }
    return "cannot lock " + shown_path((dir / run_marker_name).string()) + ": " + error;
}

bool prepare_run_folder(const fs::path& dir, const std::vector<std::string>& files, FileLock& lock,
                        std::string& error, bool keep_listed) {
    Folder folder;
    if (error = look(dir, folder); !error.empty()) {
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        error = "cannot make the folder " + shown_path(dir.string()) + ": " +
                (ec ? ec.message() : std::string("something else is in its place"));
        return false;
    }
    const fs::path marker = dir / run_marker_name;
    // True when locked; otherwise error says why, doing what.
    const auto locked = [&](LockResult result, const char* doing) {
        if (result != LockResult::locked) {
            error = result == LockResult::held_elsewhere
                        ? in_use(dir)
                        : doing + shown_path(marker.string()) + ": " + error;
        }
        return result == LockResult::locked;
    };
    if (!locked(lock_file(marker.string(), true, lock, error), "cannot lock ")) {
        return false;
    }
    // Looked at again under the lock: another run may have been at it.
    folder = Folder{};
    if (error = look(dir, folder); !error.empty()) {
        unlock_file(lock);
        return false;
    }
    for (const std::string& name : folder.entries) {
        // A file the run writes anew by renaming over it can stay until then:
        // a run refused or stopped on the way leaves the last good one.
        if (keep_listed && std::find(files.begin(), files.end(), name) != files.end()) {
            continue;
        }
        if (!fs::remove(dir / name, ec) || ec) {
            error = "cannot remove " + shown_path((dir / name).string()) + ": " + ec.message();
            unlock_file(lock);
            return false;
        }
    }
    std::string text = std::string(marker_header) + '\n';
    for (const std::string& name : files) {
        text += name + '\n';
    }
    // Renamed over the old marker, which a backup may share by a hard link.
    return locked(replace_locked_file(marker.string(), text, lock, error), "cannot write ");
}

void check_out_folders(const std::string& out_dir, const std::vector<Scenario>& scenarios,
                       std::vector<std::string>& errors) {
    if (std::string problem = out_folder_problem(out_dir); !problem.empty()) {
        errors.push_back(problem);
        return;
    }
    // Folder names compare without case: on Windows, Demo and demo are one.
    std::set<std::string> names;
    for (const Scenario& scenario : scenarios) {
        const std::string& where = scenario.path;
        const std::string problem = output_name_problem(scenario.name);
        if (!problem.empty()) {
            errors.push_back(where + ": the file's name, '" + printable(scenario.name) +
                             "', names its output folder, and cannot: " + problem +
                             "; rename the file");
        } else if (!names.insert(lower(scenario.name)).second) {
            errors.push_back(where + ": another scenario has the name " + scenario.name +
                             ", and both would write to the same output folder");
        } else if (std::string folder = run_folder_problem(fs::path(out_dir) / scenario.name);
                   !folder.empty()) {
            errors.push_back("varnel-sim: " + folder);
        }
    }
}
