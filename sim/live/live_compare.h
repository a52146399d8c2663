// The previous build beside the current one. Each run of the live session is
// captured frame by frame as it plays (sim/compare's compact capture); after
// a rebuild the run before is kept as the previous build, and the new run's
// replay of the same play is compared with it frame by frame. Nothing runs a
// second game: the simulator allows one per process.
#pragma once

#include "compare/frame_capture.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// How the play of the run that begins relates to the run before.
enum class PlayChange {
    first,         // the session's first run
    rebuilt,       // a rebuilt plugin replays the same play
    rebuilt_fresh, // a rebuilt plugin starts afresh (--no-replay)
    restarted,     // Start over
    clock_moved,   // the same play at another clock
};

struct LiveCompare {
    // The session's thread writes the captures; the server's threads read.
    std::mutex mutex;
    CallTexts texts;
    FrameCapture previous, current;
    bool has_previous = false;
    std::string note;       // why there is nothing to compare with
    std::string load_error; // the current build could not be loaded
    PendingCalls pending;   // the session's thread only
};

// A run begins: after a rebuild that replays, the run before (if it played
// at all) becomes the previous build; after any other change, nothing is
// left to compare with.
void compare_run_begins(LiveCompare& compare, PlayChange change, const std::string& label,
                        std::uint32_t start_tick, const std::string& load_error);

// Captures the run's frames as the game process reports them: each native
// call (as trace.txt has it after the frame and tick), then its frame's end.
void compare_call(LiveCompare& compare, std::uint64_t frame, const std::string& call);
void compare_frame_end(LiveCompare& compare, std::uint64_t frame, std::uint32_t tick,
                       const FrameDrawing& drawing, const std::string& log);
// Frames of the current build kept so far: their calls are not needed again.
std::uint64_t compare_frames_kept(LiveCompare& compare);

// The play was cut after `frames` frames: what both builds played beyond it
// belongs to another play.
void compare_cut(LiveCompare& compare, std::size_t frames);

// The answer to /api/compare, as JSON: frame=N shows frame N of both builds;
// with go=next, previous or first, the differing frame after or before N, or
// the first one.
std::string compare_json(LiveCompare& compare, const std::map<std::string, std::string>& params);
