// The live session's inner record, shared by its parts: taking the page's
// inputs, publishing what the page shows, and running frames in real time.
#pragma once

#include "live/plugin_watch.h"
#include "live/recording.h"
#include "live/session.h"
#include "scenario/run_watch.h"
#include "sim.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <streambuf>
#include <string>

using LiveClock = std::chrono::steady_clock;

// The runner's timeline, kept for the page.
class TextSink : public std::streambuf {
  public:
    std::string text;

  protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            text += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }
};

enum class End { none, quit, reload, restart, clock_wrap };

struct LiveRun {
    const LiveOptions& options;
    LiveShared& shared;
    Recording recording;
    std::string build;
    TextSink timeline;
    std::size_t timeline_published = 0;
    std::size_t log_published = 0;

    bool paused = false;
    int speed = 1; // 0: as fast as possible
    int steps = 0;
    LiveClock::time_point next_due{};
    LiveClock::time_point last_publish{};
    PluginWatch plugin_watch;
    bool unpublished = true;
    bool frame_ran = false;
    End end = End::none;
    std::string notice;
    std::string failure;
    bool keys_down[256] = {};

    int last_fade = 0;
    std::uint32_t fade_tick = 0;

    std::deque<Command> pending;
    Command frame_command;
    // The frame after an input is shown at once, not at the next refresh.
    bool input_before_frame = false;
    nlohmann::json models = nlohmann::json::array(); // the game's, once per run
    std::size_t recording_published = static_cast<std::size_t>(-1);

    LiveRun(const LiveOptions& opts, LiveShared& sh);

    LiveClock::duration frame_period() const;
    bool command_of(const std::string& line, Command& command);
    std::string event_refused(const LiveInput& input, const RunWatch& watch);
    void note_speed();
    void save();
    void take_input(const LiveInput& input, RunWatch& watch);
    static int key_code_of(const std::string& name);
    void publish(Sim& sim, RunWatch& watch);
    static std::string natives_text(Sim& sim);
    // The runner asks for the next command: a key or event the page sent, or
    // the next frame once its time has come.
    bool next(Sim& sim, RunWatch& watch, Command& out);
};
