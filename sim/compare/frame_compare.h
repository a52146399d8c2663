// Two builds' captures of the same play, compared one frame at a time: the
// differing frames in runs of frames in a row, and what differs in one.
// Frames are counted from 1, as trace.txt counts them.
#pragma once

#include "compare/compare_runs.h"
#include "compare/drawing_diff.h"
#include "compare/frame_capture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The frames both captures kept, up to the last that both played.
std::size_t frames_in_both(const FrameCapture& old_run, const FrameCapture& new_run);

// What differs in a frame both kept: its drawing, its calls, its log lines.
struct DifferingParts {
    bool drawing = false, calls = false, log = false;
};
DifferingParts differing_parts(const FrameCapture& old_run, const FrameCapture& new_run,
                               std::size_t frame, DrawingPairs& pairs);
// Whether any of them differs.
bool frame_differs(const FrameCapture& old_run, const FrameCapture& new_run, std::size_t frame,
                   DrawingPairs& pairs);

// The first frame of the next run of differing frames after `after` (0: the
// first run), or of the run before `before` (the run `before` is in, when
// that begins earlier), among the frames both kept; 0 when there is none.
std::size_t next_differing_run(const FrameCapture& old_run, const FrameCapture& new_run,
                               std::size_t after);
std::size_t previous_differing_run(const FrameCapture& old_run, const FrameCapture& new_run,
                                   std::size_t before);
// The last frame of the run of differing frames that `frame` begins or is in.
std::size_t differing_run_end(const FrameCapture& old_run, const FrameCapture& new_run,
                              std::size_t frame);

struct FrameComparison {
    // Null where a capture has not kept the frame.
    const FrameDrawing* old_drawing = nullptr;
    const FrameDrawing* new_drawing = nullptr;
    FrameDifference difference; // the calls and log lines each build alone has
    std::vector<DrawingChange> changes;
};

// The frame as each build has it; where only one has it, its calls and log
// lines are all the difference.
FrameComparison compare_frame(const FrameCapture& old_run, const FrameCapture& new_run,
                              const CallTexts& texts, std::size_t frame);
