/*
 * Compares two captures of a play by frame number, finds where runs of differing frames begin and
 * end, and builds the full difference of one frame. The run searches go through frame_differs to
 * differing_parts, which keeps its last drawing comparison in a DrawingPairs; that object must
 * stay with one pair of captures. compare_frame does without it and also takes frames that only
 * one capture kept.
 */
#include "compare/frame_compare.h"

#include "compare/capture.h"

#include <algorithm>
#include <string_view>

namespace {

bool calls_differ(const FrameCapture& a, const FrameCapture& b, std::size_t frame) {
    const std::span<const std::uint32_t> a_calls = frame_calls(a, frame);
    const std::span<const std::uint32_t> b_calls = frame_calls(b, frame);
    return !std::equal(a_calls.begin(), a_calls.end(), b_calls.begin(), b_calls.end());
}

bool kept(const FrameCapture& run, std::size_t frame) {
    return frame >= run.first && frame <= last_frame(run);
}

// The result holds views, not copies, so the call texts must outlive it. A frame outside the
// capture gives an empty list.
std::vector<std::string_view> call_texts(const FrameCapture& run, const CallTexts& texts,
                                         std::size_t frame) {
    std::vector<std::string_view> calls;
    if (kept(run, frame)) {
        for (const std::uint32_t call : frame_calls(run, frame)) {
            calls.emplace_back(texts.texts[call]);
        }
    }
    return calls;
}

std::string_view log_of(const FrameCapture& run, std::size_t frame) {
    return kept(run, frame) ? frame_log(run, frame) : std::string_view();
}

} // namespace

// A frame number, not a count: runs ending at 200 and 180 give 180, wherever their captures start.
std::size_t frames_in_both(const FrameCapture& old_run, const FrameCapture& new_run) {
    return std::min(last_frame(old_run), last_frame(new_run));
}

DifferingParts differing_parts(const FrameCapture& a, const FrameCapture& b, std::size_t frame,
                               DrawingPairs& pairs) {
    const CapturedFrame& old_frame = kept_frame(a, frame);
    const CapturedFrame& new_frame = kept_frame(b, frame);
    // The indexes point into each capture's own drawings, so equal numbers in a and b say nothing.
    // While both stay as they were at the last call, its answer still holds and same_drawing is
    // skipped.
    if (old_frame.drawing != pairs.old_drawing || new_frame.drawing != pairs.new_drawing) {
        pairs.old_drawing = old_frame.drawing;
        pairs.new_drawing = new_frame.drawing;
        pairs.differs = !same_drawing(a.drawings[old_frame.drawing], b.drawings[new_frame.drawing]);
    }
    return {pairs.differs, calls_differ(a, b, frame), frame_log(a, frame) != frame_log(b, frame)};
}

bool frame_differs(const FrameCapture& a, const FrameCapture& b, std::size_t frame,
                   DrawingPairs& pairs) {
    const DifferingParts parts = differing_parts(a, b, frame, pairs);
    return parts.drawing || parts.calls || parts.log;
}

std::size_t next_differing_run(const FrameCapture& old_run, const FrameCapture& new_run,
                               std::size_t after) {
    const std::size_t first = std::max(old_run.first, new_run.first);
    DrawingPairs pairs;
    // When `after` is inside a run, the rest of that run must not count as a new one. If frames 5
    // to 8 and 12 differ, 0 gives 5, and 5 gives 12.
    bool before = after >= first && after <= frames_in_both(old_run, new_run) &&
                  frame_differs(old_run, new_run, after, pairs);
    for (std::size_t frame = std::max(after + 1, first); frame <= frames_in_both(old_run, new_run);
         ++frame) {
        const bool differs = frame_differs(old_run, new_run, frame, pairs);
        if (differs && !before) {
            return frame;
        }
        before = differs;
    }
    return 0;
}

std::size_t previous_differing_run(const FrameCapture& old_run, const FrameCapture& new_run,
                                   std::size_t before) {
    const std::size_t first = std::max(old_run.first, new_run.first);
    DrawingPairs pairs;
    // A `before` past the end starts just after the last shared frame. If frames 5 to 8 and 12
    // differ, 12 gives 5, 7 also gives 5, and 5 gives 0.
    std::size_t frame = std::min(before, frames_in_both(old_run, new_run) + 1);
    if (frame <= first) {
        return 0;
    }
    // Walking back, a differing frame begins its run where the one before it does not differ.
    bool differs = frame_differs(old_run, new_run, frame - 1, pairs);
    for (--frame; frame >= first; --frame) {
        // Nothing before `first` can be compared, so a run that reaches it begins there.
        const bool earlier = frame > first && frame_differs(old_run, new_run, frame - 1, pairs);
        if (differs && !earlier) {
            return frame;
        }
        differs = earlier;
    }
    return 0;
}

// `frame` itself is not tested: the caller must pass one that differs.
std::size_t differing_run_end(const FrameCapture& old_run, const FrameCapture& new_run,
                              std::size_t frame) {
    DrawingPairs pairs;
    std::size_t end = frame;
    while (end + 1 <= frames_in_both(old_run, new_run) &&
           frame_differs(old_run, new_run, end + 1, pairs)) {
        ++end;
    }
    return end;
}

FrameComparison compare_frame(const FrameCapture& old_run, const FrameCapture& new_run,
                              const CallTexts& texts, std::size_t frame) {
    FrameComparison result;
    result.difference.frame = frame;
    const bool in_old = kept(old_run, frame);
    const bool in_new = kept(new_run, frame);
    if (in_old) {
        result.old_drawing = &frame_drawing(old_run, frame);
        result.difference.game_ms = kept_frame(old_run, frame).tick - old_run.start_tick;
    }
    // Each run's time counts from its own start tick; where both kept the frame, the new run's
    // time stands.
    if (in_new) {
        result.new_drawing = &frame_drawing(new_run, frame);
        result.difference.game_ms = kept_frame(new_run, frame).tick - new_run.start_tick;
    }
    if (!in_old && !in_new) {
        return result;
    }
    // An empty drawing stands in for a side without the frame, so drawing_changes still has two to
    // compare.
    static const FrameDrawing none{};
    const FrameDrawing& old_drawing = in_old ? *result.old_drawing : none;
    const FrameDrawing& new_drawing = in_new ? *result.new_drawing : none;
    result.difference.drawing = !in_old || !in_new || !same_drawing(old_drawing, new_drawing);
    if (result.difference.drawing) {
        result.changes = drawing_changes(old_drawing, new_drawing);
    }
    // The kept checks come first because calls_differ reads the frame from both captures.
    if (!in_old || !in_new || calls_differ(old_run, new_run, frame)) {
        result.difference.natives =
            differing_lines(call_texts(old_run, texts, frame), call_texts(new_run, texts, frame));
    }
    const std::string_view old_log = log_of(old_run, frame);
    const std::string_view new_log = log_of(new_run, frame);
    if (old_log != new_log) {
        result.difference.log = differing_lines(log_lines(old_log), log_lines(new_log));
    }
    return result;
}
