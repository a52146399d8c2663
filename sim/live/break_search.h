// Going back to the last frame before the one on screen in which a break
// point held, as rr's reverse-continue does. Break points never stop a
// replay; this search is what gives them a past. The stretch before the
// frame is replayed from the nearest start before it (frame 0, or a
// checkpoint), its frames scanned in the game process; when none held there,
// the stretch before that start, each reaching back as far again as those
// before it, and so on back to frame 0.
#pragma once

#include "live/travel.h"

#include <cstdint>
#include <string>
#include <vector>

struct BreakSearch {
    bool scanning = false;   // a stretch is being replayed and scanned
    std::uint64_t from = 0;  // the frame searched back from
    std::uint64_t start = 0; // the stretch: the frames after this start...
    std::uint64_t upper = 0; // ...up to this one
    // The last frame of the stretch in which a break point held (0: none
    // yet), and which, as BreakPoints::held says it.
    std::uint64_t held = 0;
    std::string held_text;
    int stretches = 0; // scanned so far, this one included
};

// Begins a search back from frame from, starts being the frames a run can
// start from (ascending, frame 0 first): its first stretch ends at the frame
// before, and starts at the last start before that, so that it scans at least
// one frame. False when no frame lies before it to scan (from is 0 or 1).
bool search_begin(BreakSearch& search, std::uint64_t from,
                  const std::vector<std::uint64_t>& starts);
// After a stretch in which none held: the stretch before it, up to its start
// (that frame included), from the last start that makes it at least as long
// as all the stretches scanned so far, or longest frames, whichever is less
// (where the starts allow); false once the stretch began at frame 0.
bool search_back(BreakSearch& search, const std::vector<std::uint64_t>& starts,
                 std::uint64_t longest = unknown_frames);

// A frame the stretch's replay played, and the break point that held in it
// (empty: none); noted when it lies inside the stretch.
void search_frame(BreakSearch& search, std::uint64_t frame, const std::string& held);
