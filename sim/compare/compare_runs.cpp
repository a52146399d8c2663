#include "compare/compare_runs.h"

#include <algorithm>
#include <string_view>

namespace {

const FrameDrawing empty_drawing{};

// Each frame's calls: those made since the end of the frame before.
std::vector<std::string_view> frame_calls(const CapturedRun& run, std::size_t index) {
    if (index >= run.frames.size()) {
        return {};
    }
    const std::size_t from = index == 0 ? 0 : run.frames[index - 1].trace_end;
    std::vector<std::string_view> calls;
    for (std::size_t i = from; i < run.frames[index].trace_end; ++i) {
        calls.emplace_back(run.trace[i]);
    }
    return calls;
}

std::vector<std::string_view> frame_log(const CapturedRun& run, std::size_t index) {
    if (index >= run.frames.size()) {
        return {};
    }
    const std::size_t from = index == 0 ? 0 : run.frames[index - 1].log_end;
    return log_lines(std::string_view(run.log).substr(from, run.frames[index].log_end - from));
}

const FrameDrawing& drawing_at(const CapturedRun& run, std::size_t index) {
    return index < run.frames.size() ? run.drawings[run.frames[index].drawing] : empty_drawing;
}

} // namespace

std::vector<std::string_view> log_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        at = end;
    }
    return lines;
}

FrameLines differing_lines(const std::vector<std::string_view>& a,
                           const std::vector<std::string_view>& b) {
    std::size_t front = 0;
    while (front < a.size() && front < b.size() && a[front] == b[front]) {
        ++front;
    }
    std::size_t back = 0;
    while (back < a.size() - front && back < b.size() - front &&
           a[a.size() - 1 - back] == b[b.size() - 1 - back]) {
        ++back;
    }
    FrameLines lines;
    lines.old_lines.assign(a.begin() + static_cast<std::ptrdiff_t>(front),
                           a.end() - static_cast<std::ptrdiff_t>(back));
    lines.new_lines.assign(b.begin() + static_cast<std::ptrdiff_t>(front),
                           b.end() - static_cast<std::ptrdiff_t>(back));
    return lines;
}

ScenarioComparison compare_runs(const std::string& path, const CapturedRun& old_run,
                                const CapturedRun& new_run) {
    ScenarioComparison result;
    result.path = path;
    result.old_frames = old_run.frames.size();
    result.new_frames = new_run.frames.size();
    const std::size_t frames = std::max(result.old_frames, result.new_frames);
    std::uint32_t last_old = UINT32_MAX, last_new = UINT32_MAX;
    bool last_drawing_differs = false;
    for (std::size_t i = 0; i < frames; ++i) {
        // Drawings are kept once while unchanged: compare a pair once.
        bool drawing_differs = last_drawing_differs;
        const bool both = i < result.old_frames && i < result.new_frames;
        if (!both) {
            drawing_differs = true;
        } else if (old_run.frames[i].drawing != last_old || new_run.frames[i].drawing != last_new) {
            last_old = old_run.frames[i].drawing;
            last_new = new_run.frames[i].drawing;
            drawing_differs = !same_drawing(old_run.drawings[last_old], new_run.drawings[last_new]);
        }
        last_drawing_differs = drawing_differs;
        const std::vector<std::string_view> old_calls = frame_calls(old_run, i);
        const std::vector<std::string_view> new_calls = frame_calls(new_run, i);
        const bool calls_differ = old_calls != new_calls;
        const std::vector<std::string_view> old_log = frame_log(old_run, i);
        const std::vector<std::string_view> new_log = frame_log(new_run, i);
        const bool log_differs = old_log != new_log;
        if (!drawing_differs && !calls_differ && !log_differs) {
            continue;
        }
        result.identical = false;
        ++result.differing_frames;
        result.native_frames += calls_differ ? 1 : 0;
        result.log_frames += log_differs ? 1 : 0;
        const bool new_run_of_frames = result.runs.empty() || result.runs.back().last + 1 != i;
        if (new_run_of_frames) {
            result.runs.push_back({i, i});
            if (result.runs.size() == 1) {
                result.first_old = drawing_at(old_run, i);
                result.first_new = drawing_at(new_run, i);
                result.first_changes = drawing_changes(result.first_old, result.first_new);
            } else if (result.run_starts.size() < max_run_thumbnails) {
                result.run_starts.emplace_back(drawing_at(old_run, i), drawing_at(new_run, i));
            }
        } else {
            result.runs.back().last = i;
        }
        if (result.details.size() < max_detailed_frames) {
            FrameDifference difference;
            difference.frame = i + 1;
            const CapturedRun& timed = i < result.old_frames ? old_run : new_run;
            difference.game_ms = timed.frames[i].tick - timed.start_tick;
            difference.drawing = drawing_differs;
            if (calls_differ) {
                difference.natives = differing_lines(old_calls, new_calls);
            }
            if (log_differs) {
                difference.log = differing_lines(old_log, new_log);
            }
            result.details.push_back(std::move(difference));
        }
    }
    // Anything outside the frames (a log written before the first frame).
    if (old_run.log != new_run.log || old_run.trace.size() != new_run.trace.size()) {
        result.identical = false;
    }
    // A fault in one build only, or another fault, differs; its first line
    // says what happened (the rest names each build's own files).
    result.old_fault = old_run.fault;
    result.new_fault = new_run.fault;
    const auto what = [](const std::string& fault) { return fault.substr(0, fault.find('\n')); };
    if (what(old_run.fault) != what(new_run.fault)) {
        result.identical = false;
    }
    return result;
}
