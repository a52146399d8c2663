// Two builds' runs of one scenario, compared frame by frame: the drawings,
// the native calls and the log lines of each frame.
#pragma once

#include "compare/capture.h"
#include "compare/drawing_diff.h"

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
    // The first differing frame's drawings and what changed in it.
    FrameDrawing first_old, first_new;
    std::vector<DrawingChange> first_changes;
    // The first frame of every later run: both drawings.
    std::vector<std::pair<FrameDrawing, FrameDrawing>> run_starts;
    // Each build's fault report, when its plugin crashed, threw or hung.
    std::string old_fault, new_fault;
};

constexpr std::size_t max_detailed_frames = 200;
constexpr std::size_t max_run_thumbnails = 40;

ScenarioComparison compare_runs(const std::string& path, const CapturedRun& old_run,
                                const CapturedRun& new_run);
