// A run kept frame by frame while it plays, compactly enough to keep a long
// live session of two builds: each drawing once while it stays the same,
// each distinct native call's text once (a frame keeps numbers into the
// texts), and the log's bytes at each frame's end. The one model of a
// captured run, live and batch alike: a batch compare lets go of each frame
// once both builds' are compared, so it keeps only the frames in between.
#pragma once

#include "game/native_table.h"
#include "game/screen.h"

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct Trace;
struct TraceEntry;

// Every distinct call as a person reads it ("s1 set_text_scale(0.35, 0.35)",
// readable_trace_call), kept once for both builds' runs, so two frames'
// calls compare as numbers.
struct CallTexts {
    std::deque<std::string> texts;
    std::unordered_map<std::string_view, std::uint32_t> index;
};

// The most one run's capture keeps, in bytes (estimated): a 10-minute
// session of the plugin takes a few MB; frames past the bound are not kept.
constexpr std::size_t max_capture_bytes = std::size_t{64} << 20;

struct CapturedFrame {
    std::uint32_t tick = 0;
    std::uint32_t drawing = 0; // index into FrameCapture::drawings
    std::size_t trace_end = 0; // FrameCapture::calls up to this frame's end
    std::size_t log_end = 0;   // FrameCapture::log up to this frame's end
};

struct FrameCapture {
    std::string label; // which build
    std::uint32_t start_tick = 0;
    // The number of the first frame kept (counted from 1, as trace.txt
    // counts them): those before it were let go.
    std::size_t first = 1;
    // Each drawing once while it stays the same from frame to frame.
    std::vector<FrameDrawing> drawings;
    // Frame n is frames[n - first]; its calls are calls[trace_end of the
    // frame before (0 for the first kept), its own trace_end).
    std::vector<CapturedFrame> frames;
    std::vector<std::uint32_t> calls; // numbers into CallTexts
    std::string log;                  // KORVAN.log as far as kept, from log_from on
    std::size_t log_from = 0;
    std::size_t bytes = 0;
    bool full = false; // the bound was reached: later frames are not kept
};

// Drawings are kept once while unchanged: comparing frame after frame
// compares a pair of drawings once.
struct DrawingPairs {
    std::uint32_t old_drawing = UINT32_MAX, new_drawing = UINT32_MAX;
    bool differs = false;
};

// The number of the last frame captured (first - 1 when none is kept).
std::size_t last_frame(const FrameCapture& capture);
// Frame n, which must be kept.
const CapturedFrame& kept_frame(const FrameCapture& capture, std::size_t frame);
// Frame n's calls, as numbers into the texts, and its log lines' bytes.
std::span<const std::uint32_t> frame_calls(const FrameCapture& capture, std::size_t frame);
std::string_view frame_log(const FrameCapture& capture, std::size_t frame);
const FrameDrawing& frame_drawing(const FrameCapture& capture, std::size_t frame);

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

// Notes one call of the frame being played, by its readable text.
void capture_call(PendingCalls& pending, const Trace& trace, const TraceEntry& entry);
void capture_call(PendingCalls& pending, std::string_view text);

// A game process numbers each distinct call by what it is made of, so that
// it formats and sends a call's text once; past max_call_numbers it starts
// again from 0, so the numbers stay bounded however long it plays. It is
// done for every call, so it allocates nothing once warm and first tries
// the call that came after the previous one last time (frames repeat).
struct CallNumbers {
    static constexpr std::uint32_t max_call_numbers = 1u << 16;
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    // Each number's key (what the call is made of, as words: a text
    // argument by its place in the trace's pool of texts, which one game
    // process never renumbers), one after another; number n's runs from
    // starts[n] to starts[n + 1].
    std::vector<std::uint64_t> words;
    std::vector<std::uint32_t> starts{0};
    std::unordered_map<std::uint64_t, std::uint32_t> by_hash; // a key's hash, its number
    std::vector<std::uint32_t> next; // the number that came after each last time
    std::uint32_t last = none;
    std::uint64_t clears = 0; // times the numbers were given again from 0
};
// Everything a trace line is made of, its frame and tick aside, as words:
// how many.
constexpr std::size_t max_call_key_words = native_max_args + 7;
std::size_t call_words(std::uint64_t (&key)[max_call_key_words], const TraceEntry& entry);
// The call's number, by its words; fresh when it is new, and its text is to
// be sent.
std::uint32_t call_number(CallNumbers& numbers, std::span<const std::uint64_t> key, bool& fresh);
std::uint32_t call_number(CallNumbers& numbers, const TraceEntry& entry, bool& fresh);

// Drops the calls noted for a frame that is not kept.
void drop_pending_calls(PendingCalls& pending);

// Keeps the frame just played, with the calls noted since the frame before,
// unless it is kept already or the bound is reached; the pending calls are
// taken either way. log holds KORVAN.log from byte log_from on, at least
// what it grew by since the frame before.
void capture_frame(FrameCapture& capture, CallTexts& texts, PendingCalls& pending,
                   std::uint64_t frame, std::uint32_t tick, const FrameDrawing& drawing,
                   std::string_view log, std::size_t log_from = 0);

// Lets go of every frame up to `frame` (compared already), keeping the last
// drawing, which later frames may still show; the bound counts only what
// is kept.
void capture_forget(FrameCapture& capture, std::size_t frame);

// Drops every frame after the first `frames` (the play was cut there).
void capture_cut(FrameCapture& capture, std::size_t frames);

// The texts again with only those the given captures and pending calls
// use, renumbered in them.
void keep_used_texts(CallTexts& texts, std::vector<FrameCapture*> captures,
                     std::vector<PendingCalls*> pendings = {});

// A call's text numbered now (kept once), and a call noted by that number:
// valid until the texts are renumbered.
std::uint32_t call_text_number(CallTexts& texts, std::string_view text);
void capture_call_numbered(PendingCalls& pending, std::uint32_t number);
