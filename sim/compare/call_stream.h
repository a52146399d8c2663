// How a compare's game process sends each frame's native calls: by the
// numbers CallNumbers gives (a call's readable text the first time), or, for
// a frame that repeats the frame before call for call, as that one word. A
// still screen or an open menu plays the same calls frame after frame, so
// most frames cost a copy and a comparison of each call, not a look-up.
#pragma once

#include "compare/frame_capture.h"
#include "platform/wire.h"

#include <cstdint>
#include <vector>

struct Trace;
struct TraceEntry;

// In a calls message, set in a number whose readable text follows it.
constexpr std::uint64_t fresh_call = std::uint64_t{1} << 32;

struct FrameCalls {
    CallNumbers numbers;
    // The calls of the frame before, and of this one once it no longer
    // repeats that: what each is made of (call_words) and its number.
    std::vector<std::uint64_t> words, words_before;
    std::vector<std::uint32_t> called, called_before;
    bool before_known = false; // the frame before's numbers still mean what they meant
    // This frame repeats the one before so far: its first `matched` calls.
    bool repeating = true;
    std::size_t matched = 0, matched_words = 0;
    std::uint64_t clears_at_start = 0;
    // The calls message so far (u64 numbers, fresh_call and a text where
    // new), once the frame is known not to repeat the one before.
    WireWriter message;
};

// Notes one call of the frame being played.
void frame_call(FrameCalls& calls, const Trace& trace, const TraceEntry& entry);
// At a frame's end: true when it repeated the frame before call for call
// (nothing to send but that); otherwise `message` holds its calls.
bool frame_calls_end(FrameCalls& calls);
// The calls noted since the last frame's end into `message`, for a frame cut
// short (a fault) or the calls after the last frame.
void frame_calls_so_far(FrameCalls& calls);
