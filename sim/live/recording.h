// The scenario a live session has played: the first file's settings and
// commands, then every key, event and frame as it came. Frames are counted,
// not timed, so the file replays frame for frame: n frames without input
// become "wait (16 n)ms", which the runner plays as exactly n frames.
#pragma once

#include "game/defaults.h"
#include "scenario/scenario.h"

#include <cstdint>
#include <string>
#include <vector>

struct Recording {
    std::uint32_t start_tick = default_start_tick;
    int screen_w = default_screen_w;
    int screen_h = default_screen_h;
    int canvas_w = game_canvas_width; // written only when the first file sets another
    int canvas_h = game_canvas_height;
    std::uint32_t frame_ms = default_frame_ms;
    std::vector<std::string> first;  // the first file's lines from its first command on
    std::vector<std::string> played; // lines played live, and comments
    std::uint64_t pending_frames = 0;

    void frame() { ++pending_frames; }
    // Writes the frames run since the last line as one wait.
    void flush();
    void add(const std::string& line);
    // Forgets what was played live: back to the first file.
    void restart();
    // Keeps the lines of text() before line (counted from 1) and then the
    // lines in done, which stand for what of that line was played; forgets
    // the rest (a line of the first file cuts the first file there).
    void cut(int line, const std::vector<std::string>& done);
    bool canvas_set() const;
    // Lines of the file before the first file's: comments and settings.
    std::size_t settings_lines() const;
    // Lines of the file before the first played one.
    std::size_t header_lines() const;
    // Whether the file would play anything: a scenario needs a command.
    bool has_commands() const;
    std::string text(const std::string& build) const;
    // The text without the frames since the last line.
    std::string settled_text(const std::string& build) const;
};

// Starts from the first file: its settings, and its text as written from its
// first command on (comments kept, no line shortened).
Recording recording_from(const Scenario& first, const std::string& first_text,
                         std::uint32_t frame_ms);
