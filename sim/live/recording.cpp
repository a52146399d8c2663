#include "live/recording.h"

#include "scenario/words.h"

#include <algorithm>
#include <sstream>

Recording recording_from(const Scenario& first, const std::string& first_text,
                         std::uint32_t frame_ms) {
    Recording recording;
    recording.start_tick = first.start_tick;
    recording.screen_w = first.screen_w;
    recording.screen_h = first.screen_h;
    recording.canvas_w = first.canvas_w;
    recording.canvas_h = first.canvas_h;
    recording.frame_ms = frame_ms;
    if (!first.commands.empty()) {
        // Settings all come before the first command; the recording writes
        // its own, so the rest of the file goes in as it is.
        std::istringstream lines(first_text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // A byte-order mark starts the file, not its first command.
            if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
                line.erase(0, 3);
            }
            if (number >= first.commands.front().line) {
                recording.first.push_back(line);
            }
        }
    }
    return recording;
}

bool Recording::has_commands() const {
    return !first.empty() || pending_frames > 0 ||
           std::any_of(played.begin(), played.end(),
                       [](const std::string& line) { return line.front() != '#'; });
}

void Recording::flush() {
    if (pending_frames > 0) {
        played.push_back("wait " + std::to_string(pending_frames * frame_ms) + "ms");
        pending_frames = 0;
    }
}

void Recording::add(const std::string& line) {
    flush();
    played.push_back(line);
}

void Recording::restart() {
    played.clear();
    pending_frames = 0;
}

void Recording::cut(int line, const std::vector<std::string>& done) {
    if (line <= 0) {
        return; // the end: nothing follows
    }
    const auto first_line = static_cast<int>(settings_lines()) + 1;
    auto index = static_cast<std::size_t>(line < first_line ? 0 : line - first_line);
    if (index < first.size()) {
        first.resize(index);
        first.insert(first.end(), done.begin(), done.end());
        played.clear();
    } else {
        // Past "# live from here"; a cut at that line itself keeps no played line.
        index = index > first.size() ? index - first.size() - 1 : 0;
        // Past the played lines: the frames since the last one.
        played.resize(std::min(index, played.size()));
        played.insert(played.end(), done.begin(), done.end());
    }
    pending_frames = 0;
}

bool Recording::canvas_set() const {
    return canvas_w != game_canvas_width || canvas_h != game_canvas_height;
}

// The two comments, start-tick, screen, and canvas when set.
std::size_t Recording::settings_lines() const { return canvas_set() ? 5 : 4; }

std::size_t Recording::header_lines() const { return settings_lines() + first.size() + 1; }

std::string Recording::text(const std::string& build) const {
    std::string out = settled_text(build);
    if (pending_frames > 0) {
        out += "wait " + std::to_string(pending_frames * frame_ms) + "ms\n";
    }
    return out;
}

std::string Recording::settled_text(const std::string& build) const {
    // The build's label holds its file's name, which may hold a line break:
    // escaped, it stays one comment and adds no line to play.
    std::string out = "# Played live in varnel-sim --live, plugin build " +
                      printable(build, std::string::npos) + ".\n";
    out += "# Frames are 16ms: every wait below is a whole number of frames.\n";
    out += "start-tick " + std::to_string(start_tick) + "\n";
    out += "screen " + std::to_string(screen_w) + " " + std::to_string(screen_h) + "\n";
    if (canvas_set()) {
        out += "canvas " + std::to_string(canvas_w) + " " + std::to_string(canvas_h) + "\n";
    }
    for (const std::string& line : first) {
        out += line + "\n";
    }
    out += "# live from here\n";
    for (const std::string& line : played) {
        out += line + "\n";
    }
    return out;
}
