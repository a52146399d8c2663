#include "compare/frame_compare.h"

#include <algorithm>
#include <string_view>

namespace {

std::size_t calls_from(const FrameCapture& run, std::size_t frame) {
    return frame <= 1 ? 0 : run.frames[frame - 2].trace_end;
}

std::string_view frame_log(const FrameCapture& run, std::size_t frame) {
    const std::size_t from = frame <= 1 ? 0 : run.frames[frame - 2].log_end;
    return std::string_view(run.log).substr(from, run.frames[frame - 1].log_end - from);
}

bool calls_differ(const FrameCapture& a, const FrameCapture& b, std::size_t frame) {
    const auto a_from = a.calls.begin() + static_cast<std::ptrdiff_t>(calls_from(a, frame));
    const auto b_from = b.calls.begin() + static_cast<std::ptrdiff_t>(calls_from(b, frame));
    return !std::equal(
        a_from, a.calls.begin() + static_cast<std::ptrdiff_t>(a.frames[frame - 1].trace_end),
        b_from, b.calls.begin() + static_cast<std::ptrdiff_t>(b.frames[frame - 1].trace_end));
}

// Drawings are kept once while unchanged: a search compares a pair once.
struct DrawingPairs {
    std::uint32_t old_drawing = UINT32_MAX, new_drawing = UINT32_MAX;
    bool differs = false;
};

bool differs(const FrameCapture& a, const FrameCapture& b, std::size_t frame, DrawingPairs& pairs) {
    const CapturedFrame& old_frame = a.frames[frame - 1];
    const CapturedFrame& new_frame = b.frames[frame - 1];
    if (old_frame.drawing != pairs.old_drawing || new_frame.drawing != pairs.new_drawing) {
        pairs.old_drawing = old_frame.drawing;
        pairs.new_drawing = new_frame.drawing;
        pairs.differs = !same_drawing(a.drawings[old_frame.drawing], b.drawings[new_frame.drawing]);
    }
    return pairs.differs || calls_differ(a, b, frame) || frame_log(a, frame) != frame_log(b, frame);
}

std::vector<std::string_view> call_texts(const FrameCapture& run, const CallTexts& texts,
                                         std::size_t frame) {
    std::vector<std::string_view> calls;
    for (std::size_t i = calls_from(run, frame); i < run.frames[frame - 1].trace_end; ++i) {
        calls.emplace_back(texts.texts[run.calls[i]]);
    }
    return calls;
}

} // namespace

std::size_t frames_in_both(const FrameCapture& old_run, const FrameCapture& new_run) {
    return std::min(old_run.frames.size(), new_run.frames.size());
}

std::size_t next_differing_frame(const FrameCapture& old_run, const FrameCapture& new_run,
                                 std::size_t after) {
    DrawingPairs pairs;
    for (std::size_t frame = after + 1; frame <= frames_in_both(old_run, new_run); ++frame) {
        if (differs(old_run, new_run, frame, pairs)) {
            return frame;
        }
    }
    return 0;
}

std::size_t previous_differing_frame(const FrameCapture& old_run, const FrameCapture& new_run,
                                     std::size_t before) {
    DrawingPairs pairs;
    for (std::size_t frame = std::min(before, frames_in_both(old_run, new_run) + 1); frame > 1;) {
        --frame;
        if (differs(old_run, new_run, frame, pairs)) {
            return frame;
        }
    }
    return 0;
}

FrameComparison compare_frame(const FrameCapture& old_run, const FrameCapture& new_run,
                              const CallTexts& texts, std::size_t frame) {
    FrameComparison result;
    result.difference.frame = frame;
    const bool in_old = frame >= 1 && frame <= old_run.frames.size();
    const bool in_new = frame >= 1 && frame <= new_run.frames.size();
    if (in_old) {
        result.old_drawing = &old_run.drawings[old_run.frames[frame - 1].drawing];
    }
    if (in_new) {
        result.new_drawing = &new_run.drawings[new_run.frames[frame - 1].drawing];
        result.difference.game_ms = new_run.frames[frame - 1].tick - new_run.start_tick;
    }
    if (!in_old || !in_new) {
        return result;
    }
    result.difference.drawing = !same_drawing(*result.old_drawing, *result.new_drawing);
    if (result.difference.drawing) {
        result.changes = drawing_changes(*result.old_drawing, *result.new_drawing);
    }
    if (calls_differ(old_run, new_run, frame)) {
        result.difference.natives =
            differing_lines(call_texts(old_run, texts, frame), call_texts(new_run, texts, frame));
    }
    const std::string_view old_log = frame_log(old_run, frame);
    const std::string_view new_log = frame_log(new_run, frame);
    if (old_log != new_log) {
        result.difference.log = differing_lines(log_lines(old_log), log_lines(new_log));
    }
    return result;
}
