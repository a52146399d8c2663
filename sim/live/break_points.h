// Break points of a live session: the game pauses after the frame in which
// the plugin wrote a given text to KORVAN.log, called a given native, or
// opened a menu. Set from the command line (--break-on) and from the page,
// both outside input, so every break point is checked here. Only frames
// played live are checked: the frames that replay the recording pass them by.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NativeInfo;
struct RunWatch;
struct TraceEntry;

// A session holds at most this many, each text at most this long.
constexpr std::size_t max_break_points = 32;
constexpr std::size_t max_break_text = 128;

enum class BreakKind { log, native, menu };

struct BreakPoint {
    int id = 0; // the page removes a break point by it
    BreakKind kind = BreakKind::log;
    // log: what a new line of KORVAN.log holds; native: the game's name for
    // it; menu: the title, or empty for any menu.
    std::string text;
    const NativeInfo* native = nullptr;
};

// A kind's name: "log", "native", "menu".
std::string_view break_kind_name(BreakKind kind);
// The kinds as the page offers them: name and label, in order.
nlohmann::json break_kinds_json();
// A break point of a kind by its name ("log", "native", "menu") and its
// text; false and why in error when it is not one.
bool make_break_point(std::string_view kind, std::string_view text, BreakPoint& out,
                      std::string& error);
// As --break-on writes one: log:TEXT, native:NAME, menu or menu:TITLE.
bool parse_break_point(std::string_view written, BreakPoint& out, std::string& error);
// The same form back, as the page lists it.
std::string break_point_name(const BreakPoint& point);

// The session's break points, and which one stopped the game last.
struct BreakPoints {
    std::vector<BreakPoint> list;
    int last_id = 0;
    // The last that held, as the page names it, what happened and when:
    // "log:KP0010: KORVAN.log line \"KEYBIND: KP0010\" at 0:01.520 (frame 95)".
    std::string held;
    // "stopped by " and held, or where going back to one led: shown until
    // the game plays on.
    std::string stopped;
    // What the last search back for one found, beside the form: shown until
    // the game plays on.
    std::string searched;
    bool searching = false; // a search back for one is on its way
};

// Adds one (a copy of one already set is not added twice); false and why
// when the session holds as many as it may.
bool add_break_point(BreakPoints& points, BreakPoint point, std::string& error);
// False when no break point has that id (removed already).
bool remove_break_point(BreakPoints& points, int id);
// The list and the last stop, for the page.
nlohmann::json break_points_json(const BreakPoints& points);

// What one run of the game has shown so far, so that only what is new in a
// frame can stop it.
struct BreakWatch {
    std::size_t log_checked = 0; // KORVAN.log's bytes up to the last whole line
    bool menu_shown = false;
    std::string menu_title;
    const NativeInfo* called = nullptr; // a native of a break point, called this frame
    bool fired = false;                 // a break point stopped this frame: pause
};

// Told of every native call of the run.
void break_on_native(const BreakPoints& points, BreakWatch& seen, const TraceEntry& entry);
// After every frame, once the run has read its log and screen. live: the
// frame was played live, or is scanned while searching back for a break
// point; otherwise it only moves what was seen on. True when a break point
// held: points.held and points.stopped say which, at which game time.
bool break_after_frame(BreakPoints& points, BreakWatch& seen, const RunWatch& watch,
                       std::uint64_t frame, std::uint32_t tick, bool live);
