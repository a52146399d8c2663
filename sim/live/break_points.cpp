/*
 * Turns written break points into checked ones, keeps the session's list of them, and decides
 * after a frame whether one held. parse_break_point splits the written form and leaves the checks
 * to make_break_point; add_break_point then gives the result its id. During a frame
 * break_on_native notes in BreakWatch a called native that a break point names. After the frame
 * break_after_frame weighs that note, the new whole log lines and the menu shown, in that order.
 * BreakWatch has to move on in frames that are not live too, or old lines and menus would later
 * count as new.
 */
#include "live/break_points.h"

#include "scenario/run_watch.h"
#include "scenario/scenario.h"
#include "scenario/words.h"

#include <algorithm>

namespace {

// Each kind by its name, and as the page offers it.
struct KindName {
    BreakKind kind;
    std::string_view name;
    std::string_view label;
};
// A kind without a row here is refused by make_break_point and has an empty name in
// break_kind_name. The rows' order is the order the page gets.
constexpr KindName kind_names[] = {
    {BreakKind::log, "log", "a KORVAN.log line holds"},
    {BreakKind::native, "native", "the native is called"},
    {BreakKind::menu, "menu", "a menu opens (titled; empty: any)"},
};

// One line of text: it is matched against one log line or title, and it is
// written into messages and the page.
bool one_line(std::string_view text) {
    // Without the cast, a platform with signed char would see the bytes of UTF-8 text (0x80 and
    // up) as negative, so below 0x20, and refuse them.
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

std::string in_quotes(std::string_view text) {
    return "\"" + printable(std::string(text), max_break_text) + "\"";
}

} // namespace

std::string_view break_kind_name(BreakKind kind) {
    for (const KindName& row : kind_names) {
        if (row.kind == kind) {
            return row.name;
        }
    }
    return {};
}

nlohmann::json break_kinds_json() {
    nlohmann::json kinds = nlohmann::json::array();
    for (const KindName& row : kind_names) {
        kinds.push_back({{"kind", row.name}, {"label", row.label}});
    }
    return kinds;
}

bool make_break_point(std::string_view kind, std::string_view text, BreakPoint& out,
                      std::string& error) {
    // After a failure out may be half filled, so it counts only when this returns true. Its id
    // stays 0 until add_break_point.
    out = BreakPoint{};
    const auto row = std::find_if(std::begin(kind_names), std::end(kind_names),
                                  [&](const KindName& known) { return known.name == kind; });
    if (row == std::end(kind_names)) {
        error = "a break point is log:TEXT, native:NAME, menu or menu:TITLE, not " +
                in_quotes(std::string(kind) + (text.empty() ? "" : ":..."));
        return false;
    }
    if (text.size() > max_break_text || !one_line(text)) {
        error = "a break point's text is one line of at most " + std::to_string(max_break_text) +
                " bytes, without control characters";
        return false;
    }
    out.kind = row->kind;
    out.text = text;
    switch (out.kind) {
    case BreakKind::log:
        if (text.empty()) {
            error = "log: needs the text a KORVAN.log line holds, such as log:KP0010";
            return false;
        }
        break;
    case BreakKind::native: {
        // The trace's names are lower case; the game's documentation writes
        // them in upper case.
        std::transform(out.text.begin(), out.text.end(), out.text.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        // c_str() passes the whole name on: one_line has already refused a NUL within it.
        out.native = text.empty() ? nullptr : find_native_named(out.text.c_str());
        if (out.native == nullptr) {
            error = text.empty() ? "native: needs a native's name, such as native:create_vehicle"
                                 : "unknown native " + in_quotes(text) +
                                       ": the game has no native of that name (names as "
                                       "trace.txt writes them, such as create_vehicle)";
            return false;
        }
        // Keeps the table's spelling, so CREATE_VEHICLE and create_vehicle give the same text and
        // add_break_point sees one as a copy of the other.
        out.text = out.native->name;
        break;
    }
    case BreakKind::menu:
        break; // no title: any menu
    }
    return true;
}

bool parse_break_point(std::string_view written, BreakPoint& out, std::string& error) {
    // Only the first colon splits: "log:KEYBIND: KP0010" gives kind "log" and text "KEYBIND:
    // KP0010". Without a colon the whole is the kind and the text is empty.
    const std::size_t colon = written.find(':');
    const std::string_view kind = written.substr(0, colon);
    const std::string_view text = colon == std::string_view::npos ? "" : written.substr(colon + 1);
    // Has to be caught here, as make_break_point sees only an empty title and would take "menu:"
    // for any menu.
    if (kind == "menu" && colon != std::string_view::npos && text.empty()) {
        error = "menu: needs a title after the colon; menu alone stops at any menu";
        return false;
    }
    return make_break_point(kind, text, out, error);
}

std::string break_point_name(const BreakPoint& point) {
    std::string name(break_kind_name(point.kind));
    return point.text.empty() ? name : name + ":" + point.text;
}

bool add_break_point(BreakPoints& points, BreakPoint point, std::string& error) {
    // Looked for before the limit, so setting one again succeeds even when the list is full.
    if (std::any_of(points.list.begin(), points.list.end(), [&](const BreakPoint& set) {
            return set.kind == point.kind && set.text == point.text;
        })) {
        return true;
    }
    if (points.list.size() >= max_break_points) {
        error = "at most " + std::to_string(max_break_points) + " break points: remove one first";
        return false;
    }
    // Ids count up from 1 and are not given again after a removal, so a page with an old list
    // cannot remove a newer break point by mistake.
    point.id = ++points.last_id;
    points.list.push_back(std::move(point));
    return true;
}

bool remove_break_point(BreakPoints& points, int id) {
    const auto found = std::find_if(points.list.begin(), points.list.end(),
                                    [&](const BreakPoint& point) { return point.id == id; });
    if (found == points.list.end()) {
        return false;
    }
    // Keeps the order of the rest, which decides the break point named when several match.
    points.list.erase(found);
    return true;
}

nlohmann::json break_points_json(const BreakPoints& points) {
    nlohmann::json list = nlohmann::json::array();
    for (const BreakPoint& point : points.list) {
        list.push_back({{"id", point.id}, {"name", break_point_name(point)}});
    }
    return {{"list", std::move(list)},
            {"stopped", points.stopped},
            {"searched", points.searched},
            {"searching", points.searching}};
}

void break_on_native(const BreakPoints& points, BreakWatch& seen, const TraceEntry& entry) {
    // The first match of a frame stays until break_after_frame clears it. A null native must not
    // get through: log and menu break points hold a null native too and would equal it.
    if (seen.called != nullptr || entry.native == nullptr) {
        return;
    }
    for (const BreakPoint& point : points.list) {
        if (point.native == entry.native) {
            seen.called = entry.native;
            return;
        }
    }
}

bool break_after_frame(BreakPoints& points, BreakWatch& seen, const RunWatch& watch,
                       std::uint64_t frame, std::uint32_t tick, bool live) {
    const BreakPoint* hit = nullptr;
    std::string what;
    // Takes the earliest match in the list. hit points into points.list, so the list must not
    // change before its name is written below.
    const auto first = [&](BreakKind kind, auto matches) {
        for (const BreakPoint& point : points.list) {
            if (hit == nullptr && point.kind == kind && matches(point)) {
                hit = &point;
            }
        }
        return hit != nullptr;
    };
    // The list is searched again because only the native was noted; if its break point has been
    // removed since, nothing stops here.
    if (live && seen.called != nullptr && first(BreakKind::native, [&](const BreakPoint& point) {
            return point.native == seen.called;
        })) {
        what = std::string(seen.called->name) + " called";
    }
    // Cleared whether live or not, or a call from a replayed frame would stop the first live one.
    seen.called = nullptr;

    // Whole lines only: a line still being written is looked at once it ends.
    if (watch.log.size() < seen.log_checked) {
        seen.log_checked = 0; // the file began again
    }
    const std::string_view log(watch.log);
    // With "ab\r\ncd" unread from 0, end is 3 and log_checked becomes 4; "cd" waits for its
    // newline. The loop runs on after a hit, so that the frame's later lines are not taken for new
    // ones next time.
    for (std::size_t end; (end = log.find('\n', seen.log_checked)) != std::string_view::npos;
         seen.log_checked = end + 1) {
        std::string_view line = log.substr(seen.log_checked, end - seen.log_checked);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1); // the log ends its lines with CR LF
        }
        if (live && hit == nullptr && first(BreakKind::log, [&](const BreakPoint& point) {
                return line.find(point.text) != std::string_view::npos;
            })) {
            what = "KORVAN.log line " + in_quotes(line);
        }
    }

    // A menu opens when a frame shows it and the frame before showed no menu
    // or another one.
    const MenuSeen& menu = watch.menu;
    // Compared before the fields below are updated. A menu closed for a frame and shown again
    // under the same title counts as opened again.
    const bool opened = menu.shown && (!seen.menu_shown || seen.menu_title != menu.title);
    if (live && opened && hit == nullptr && first(BreakKind::menu, [&](const BreakPoint& point) {
            return point.text.empty() || point.text == menu.title;
        })) {
        what = "menu " + in_quotes(menu.title) + " opened";
    }
    seen.menu_shown = menu.shown;
    if (opened) {
        seen.menu_title = menu.title;
    }

    // held and stopped keep what an earlier stop wrote.
    if (hit == nullptr) {
        return false;
    }
    points.held = break_point_name(*hit) + ": " + what + " at " +
                  format_game_time(tick - watch.start_tick) + " (frame " + std::to_string(frame) +
                  ")";
    points.stopped = "stopped by " + points.held;
    seen.fired = true;
    return true;
}
