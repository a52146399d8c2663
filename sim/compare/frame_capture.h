// A run kept frame by frame while it plays, compactly enough to keep a long
// live session of two builds: each drawing once while it stays the same,
// each distinct native call's text once (a frame keeps numbers into the
// texts), and the log's bytes at each frame's end.
#pragma once

#include "compare/capture.h"
#include "game/screen.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct Trace;
struct TraceEntry;

// Every distinct call ("s1 player_ped_id() -> 0x00000108", without the frame
// and tick a trace line starts with), kept once for both builds' runs, so
// two frames' calls compare as numbers.
struct CallTexts {
    std::deque<std::string> texts;
    std::unordered_map<std::string_view, std::uint32_t> index;
};

// The most one run's capture keeps, in bytes (estimated): a 10-minute
// session of the plugin takes a few MB; frames past the bound are not kept.
constexpr std::size_t max_capture_bytes = std::size_t{64} << 20;

struct FrameCapture {
    std::string label; // which build
    std::uint32_t start_tick = 0;
    // Each drawing once while it stays the same from frame to frame.
    std::vector<FrameDrawing> drawings;
    // Frame n (counted from 1) is frames[n - 1]; its calls are
    // calls[frames[n - 2].trace_end, frames[n - 1].trace_end).
    std::vector<CapturedFrame> frames;
    std::vector<std::uint32_t> calls; // numbers into CallTexts
    std::string log;                  // KORVAN.log as far as kept
    std::size_t bytes = 0;
    bool full = false; // the bound was reached: later frames are not kept
};

// The calls of the frame being played, waiting for its end: each the number
// of its text, or (with new_text set) one of the texts not numbered yet.
// What a call is made of (native, script, arguments, answer) is looked up
// first, so a call made before is not formatted again. The capturing
// thread's own: the numbers are valid until the texts are renumbered.
struct PendingCalls {
    static constexpr std::uint32_t new_text = 0x80000000u;
    std::vector<std::uint32_t> calls;
    std::vector<std::string> new_texts, new_keys;
    std::size_t new_count = 0;
    std::unordered_map<std::string, std::uint32_t> known; // what a call is made of, its text
    std::string key;                                      // reused from call to call
};

// Whether a call made in this frame is wanted: frames already kept (a replay
// of the same build and play) are not captured again. Calls before the first
// frame count as the first frame's.
bool capture_wants(const FrameCapture& capture, std::uint64_t frame);

// Notes one call of the frame being played, as trace.txt reads it but for
// its frame and tick.
void capture_call(PendingCalls& pending, const Trace& trace, const TraceEntry& entry);
void capture_call(PendingCalls& pending, std::string_view text);

// Drops the calls noted for a frame that is not kept.
void drop_pending_calls(PendingCalls& pending);

// Keeps the frame just played, with the calls noted since the frame before,
// unless it is kept already or the bound is reached; the pending calls are
// taken either way.
void capture_frame(FrameCapture& capture, CallTexts& texts, PendingCalls& pending,
                   std::uint64_t frame, std::uint32_t tick, const FrameDrawing& drawing,
                   std::string_view log);

// Drops every frame after the first `frames` (the play was cut there).
void capture_cut(FrameCapture& capture, std::size_t frames);

// The texts again with only those the given captures use, renumbered in them.
void keep_used_texts(CallTexts& texts, std::vector<FrameCapture*> captures);
