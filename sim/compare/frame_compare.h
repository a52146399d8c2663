// Two builds' captures of the same play, compared one frame at a time: the
// next (or the previous) frame that differs, and what differs in it. Frames are counted from 1, as
// trace.txt counts them.
#pragma once

#include "compare/compare_runs.h"
#include "compare/drawing_diff.h"
#include "compare/frame_capture.h"

#include <cstddef>
#include <vector>

// The frames both captures kept.
std::size_t frames_in_both(const FrameCapture& old_run, const FrameCapture& new_run);

// The first frame that differs (its drawing, its calls or its log lines) after `after` (0: from the
// first), or before `before`, among the frames both kept; 0 when there is none.
std::size_t next_differing_frame(const FrameCapture& old_run, const FrameCapture& new_run,
                                 std::size_t after);
std::size_t previous_differing_frame(const FrameCapture& old_run, const FrameCapture& new_run,
                                     std::size_t before);

struct FrameComparison {
    // Null where a capture has not kept the frame.
    const FrameDrawing* old_drawing = nullptr;
    const FrameDrawing* new_drawing = nullptr;
    FrameDifference difference; // the calls and log lines each build alone has
    std::vector<DrawingChange> changes;
};

FrameComparison compare_frame(const FrameCapture& old_run, const FrameCapture& new_run,
                              const CallTexts& texts, std::size_t frame);
