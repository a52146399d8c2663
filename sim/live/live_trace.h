// The live session's trace.txt: the branch's native calls, written as the
// batch runner writes them (the same lines, the same size limit), and kept
// across replays of the same build: a replay to a frame writes only the
// frames the file does not hold yet, and a cut takes the file back to the
// frame it was cut at.
#pragma once

#include "scenario/run_output.h"

#include <cstdint>
#include <string>
#include <vector>

struct LiveTrace {
    std::string path; // empty: no file is kept
    TraceFile file;
    // The file's size when each frame had been written: [frame].
    std::vector<std::uint64_t> frame_end{0};
    std::uint64_t cut_frame = 0; // the frame in which the limit was reached, 0 before

    std::uint64_t frames() const { return frame_end.size() - 1; }
};

// Empties the file: a new build, or a session that starts over.
void live_trace_begin(LiveTrace& trace, const std::string& path);
// A native call in the frame the game runs, as trace.txt has it after the
// frame and tick; written unless the file holds its frame.
void live_trace_call(LiveTrace& trace, std::uint64_t frame, std::uint32_t tick,
                     const std::string& call);
// The bytes of lines the file still takes before it is cut (0 when none
// is kept or it was cut).
std::uint64_t live_trace_room(const LiveTrace& trace);
// Frame has been played.
void live_trace_frame(LiveTrace& trace, std::uint64_t frame);
// The file as it was when frame had been written, ready to go on from there.
void live_trace_back_to(LiveTrace& trace, std::uint64_t frame);
// Closes the file: 0, or the system's error number of the first write that
// failed since the file was made (the file then lacks some of its lines).
int live_trace_end(LiveTrace& trace);
