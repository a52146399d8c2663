// The search back for a break point (break_search.h): where each stretch
// starts, what its frames held, and the session's side of it.
#include "live/break_search.h"

#include "live/live_run.h"

#include <algorithm>
#include <cstdio>

namespace {

// The stretch up to upper, from the last start at or before reach (below upper).
void stretch_to(BreakSearch& search, std::uint64_t upper, std::uint64_t reach,
                const std::vector<std::uint64_t>& starts) {
    const auto after = std::upper_bound(starts.begin(), starts.end(), reach);
    search.start = after == starts.begin() ? 0 : *(after - 1);
    search.upper = upper;
    search.held = 0;
    search.held_text.clear();
    search.scanning = true;
    ++search.stretches;
}

// How far back it went: "searched back to frame 448, 4 stretches".
std::string how_far(const BreakSearch& search) {
    if (search.stretches == 0) {
        return "no frame was played before it";
    }
    return "searched back to frame " + std::to_string(search.start) + ", " +
           std::to_string(search.stretches) + (search.stretches == 1 ? " stretch" : " stretches");
}

void tell_terminal(const std::string& text) {
    std::printf("session: %s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace

bool search_begin(BreakSearch& search, std::uint64_t from,
                  const std::vector<std::uint64_t>& starts) {
    search = BreakSearch{};
    search.from = from;
    // Frame 0 is the game before its first frame: nothing held in it.
    if (from <= 1) {
        return false;
    }
    stretch_to(search, from - 1, from - 2, starts);
    return true;
}

bool search_back(BreakSearch& search, const std::vector<std::uint64_t>& starts,
                 std::uint64_t longest) {
    search.scanning = false;
    if (search.start == 0) {
        return false;
    }
    // Each stretch reaches at least as far back again as all those before
    // it: a break point far back, or none, costs a few restores (each a new
    // game process) rather than one a checkpoint, and no frame is scanned
    // twice.
    const std::uint64_t upper = search.start;
    const std::uint64_t searched = std::min(search.from - upper, longest);
    stretch_to(search, upper, upper > searched ? upper - searched : 0, starts);
    return true;
}

void search_frame(BreakSearch& search, std::uint64_t frame, const std::string& held) {
    if (!held.empty() && frame > search.start && frame <= search.upper && frame >= search.held) {
        search.held = frame;
        search.held_text = held;
    }
}

void LiveRun::back_to_break() {
    if (breaks.list.empty()) {
        search = BreakSearch{};
        breaks.searched = "no break points are set: add one, then go back to where it held";
        tell_terminal(breaks.searched);
        return;
    }
    if (search_begin(search, frame, travel_starts())) {
        // Shown until it ends: the stretches on the way are not published.
        breaks.searched = "searching back from frame " + std::to_string(search.from) + "…";
        breaks.searching = true;
        if (options.search_processes > 0 && scan_side_by_side()) {
            return;
        }
        search_begin(search, frame, travel_starts());
        scan_stretch();
    } else {
        search_arrived();
    }
}

void LiveRun::scan_stretch() {
    // The game is restored at the stretch's start (a checkpoint, or a fresh
    // game at frame 0) and replays to its end, its frames scanned (play()
    // asks so while scanning).
    travel_from = search.start;
    travel_to = search.upper;
    pace.paused = true;
    pace.steps = 0;
    part->published.due = true;
    part->end = End::travel;
}

void LiveRun::search_arrived() {
    const std::string from = std::to_string(search.from);
    breaks.searching = false;
    if (search.held != 0) {
        search.scanning = false;
        breaks.stopped = "back at " + search.held_text;
        breaks.searched = "the last break point before frame " + from + " held in frame " +
                          std::to_string(search.held) + " (" + how_far(search) +
                          "): " + search.held_text;
        tell_terminal("back from frame " + from + " to " + search.held_text);
        go_to(search.held);
        return;
    }
    if (search_back(search, travel_starts())) {
        breaks.searching = true;
        scan_stretch();
        return;
    }
    breaks.searched = "no break point held before frame " + from + " (" + how_far(search) + ")";
    tell_terminal(breaks.searched);
    if (frame != search.from) {
        go_to(search.from); // back where it began
    }
}

void LiveRun::search_run_ended() {
    breaks.searching = false;
    if (search.scanning) {
        search.scanning = false;
        breaks.searched =
            "the search back from frame " + std::to_string(search.from) + " ended with the run";
    }
}
