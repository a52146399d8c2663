// Two builds' runs of one scenario, compared frame by frame as they play:
// the drawings, the native calls and the log lines of each frame. Only what
// the report needs is kept, so memory does not grow with the play's length.
#pragma once

#include "compare/drawing_diff.h"
#include "compare/frame_capture.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Within one frame, what each build did that the other did not: the calls
// (or log lines) between those both builds made first and last.
struct FrameLines {
    std::vector<std::string> old_lines, new_lines;
    bool empty() const { return old_lines.empty() && new_lines.empty(); }
};

// The differing middle of two sequences of lines.
FrameLines differing_lines(const std::vector<std::string_view>& a,
                           const std::vector<std::string_view>& b);
// A stretch of the log as lines, without their line ends.
std::vector<std::string_view> log_lines(std::string_view text);

struct FrameDifference {
    std::size_t frame = 0; // counted from 1, as trace.txt counts them
    std::uint32_t game_ms = 0;
    bool drawing = false;
    FrameLines natives, log;
};

// A run of frames in a row that differ, from first to last.
struct DifferingRun {
    std::size_t first = 0, last = 0;
};

struct ScenarioComparison {
    std::string path;
    bool identical = true;
    std::size_t old_frames = 0, new_frames = 0;
    std::size_t differing_frames = 0;
    std::size_t native_frames = 0, log_frames = 0; // frames whose calls, log lines differ
    std::vector<DifferingRun> runs;
    // The first differing frames in full, at most max_detailed_frames of them.
    std::vector<FrameDifference> details;
    // The first frame whose log lines differ (frame 0: none), listed even
    // when it is not among those.
    FrameDifference first_log;
    // The first differing frame's drawings and what changed in it.
    FrameDrawing first_old, first_new;
    std::vector<DrawingChange> first_changes;
    // The first frame of every later run: both drawings.
    std::vector<std::pair<FrameDrawing, FrameDrawing>> run_starts;
    // Each build's fault report, when its plugin crashed, threw or hung.
    std::string old_fault, new_fault;
    // What came after the last frame's end (calls, log lines) differs.
    bool after_last_frame = false;
    // Each build's run stopped at the game-time cap.
    bool old_capped = false, new_capped = false;
};

// The differing frames whose calls and log lines the report lists, and the
// runs whose first frame it pictures; it counts the rest.
constexpr std::size_t max_detailed_frames = 12;
constexpr std::size_t max_run_thumbnails = 12;

// One build's run as its game process sends it.
struct StreamedRun {
    std::string label; // which build
    FrameCapture capture;
    PendingCalls pending;
    std::vector<std::string> sent_texts; // the calls' texts by the game process's numbers
    // Their numbers among the texts (none_yet until one is used), until the
    // texts are renumbered.
    static constexpr std::uint32_t none_yet = 0xFFFFFFFFu;
    std::vector<std::uint32_t> text_numbers;
    PendingCalls calls_before; // the frame before's calls, which a frame may repeat
    FrameDrawing drawing;      // the newest drawing sent
    std::string log_growth;    // what the log grew by last,
    std::size_t log_from = 0;  // from this byte on
    std::vector<std::string> failures;
    bool started = false;  // false: the build could not be loaded
    bool finished = false; // the run ended and said so
    bool ended = false;    // nothing more comes
    bool capped = false;   // it stopped at the game-time cap
    bool stopped = false;  // a stop signal ended it
    // When the plugin crashed, threw or stopped yielding: the fault report,
    // whose first line says what happened.
    std::string fault;
};

struct RunsCompared {
    CallTexts texts;
    StreamedRun old_run, new_run;
    ScenarioComparison result;
    std::size_t compared = 0; // frames compared so far
    DrawingPairs pairs;       // the drawings of the last frame compared
    std::size_t texts_kept = 0;
};

// Starts the comparison of a scenario's two runs.
void begin_comparison(RunsCompared& compared, const std::string& path, const std::string& old_label,
                      const std::string& new_label, std::uint32_t start_tick);
// Compares every frame both builds have played, and, once one has ended,
// the other's frames past its end; lets go of each frame compared.
void compare_ready_frames(RunsCompared& compared);
// True while a run is so far ahead of the other that it should wait for it.
bool run_is_ahead(const RunsCompared& compared, const StreamedRun& run);
// Both have ended: what differs outside the frames, and the faults.
void finish_comparison(RunsCompared& compared);
