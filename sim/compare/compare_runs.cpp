#include "compare/compare_runs.h"

#include "compare/frame_compare.h"

#include <algorithm>
#include <string_view>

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

namespace {

// How many frames a build may play ahead of the other before it waits.
constexpr std::size_t max_frames_ahead = 256;
// Compared frames are let go of this many at a time.
constexpr std::size_t forget_after = 256;
// Call texts are let go once this many more are kept than the frames in
// between use.
constexpr std::size_t texts_slack = 4096;

// What the report keeps of a frame that differs: always its counts; the
// lines and drawings only where it shows them (the first frames in full, the
// first frame of a run, the first log lines that differ).
void note_difference(RunsCompared& compared, std::size_t frame, const DifferingParts& parts) {
    ScenarioComparison& result = compared.result;
    result.identical = false;
    ++result.differing_frames;
    result.native_frames += parts.calls ? 1 : 0;
    result.log_frames += parts.log ? 1 : 0;
    const bool run_begins = result.runs.empty() || result.runs.back().last + 1 != frame;
    const bool pictured =
        run_begins && (result.runs.empty() || result.run_starts.size() < max_run_thumbnails);
    const bool detailed = result.details.size() < max_detailed_frames;
    const bool first_log = parts.log && result.first_log.frame == 0;
    if (run_begins) {
        result.runs.push_back({frame, frame});
    } else {
        result.runs.back().last = frame;
    }
    if (!pictured && !detailed && !first_log) {
        return;
    }
    const FrameComparison c =
        compare_frame(compared.old_run.capture, compared.new_run.capture, compared.texts, frame);
    static const FrameDrawing none{};
    const FrameDrawing& old_drawing = c.old_drawing != nullptr ? *c.old_drawing : none;
    const FrameDrawing& new_drawing = c.new_drawing != nullptr ? *c.new_drawing : none;
    if (pictured && result.runs.size() == 1) {
        result.first_old = old_drawing;
        result.first_new = new_drawing;
        result.first_changes = c.changes;
    } else if (pictured) {
        result.run_starts.emplace_back(old_drawing, new_drawing);
    }
    if (detailed) {
        result.details.push_back(c.difference);
    }
    if (first_log) {
        result.first_log.frame = frame;
        result.first_log.game_ms = c.difference.game_ms;
        result.first_log.log = c.difference.log;
    }
}

void compare_one(RunsCompared& compared, std::size_t frame, DrawingPairs& pairs) {
    const FrameCapture& old_run = compared.old_run.capture;
    const FrameCapture& new_run = compared.new_run.capture;
    const bool both = frame <= last_frame(old_run) && frame <= last_frame(new_run);
    DifferingParts parts;
    if (both) {
        parts = differing_parts(old_run, new_run, frame, pairs);
    } else {
        // Only one build played it: its calls and log lines, if any, are all the difference.
        const FrameCapture& alone = frame <= last_frame(old_run) ? old_run : new_run;
        parts = {true, !frame_calls(alone, frame).empty(), !frame_log(alone, frame).empty()};
    }
    if (parts.drawing || parts.calls || parts.log) {
        note_difference(compared, frame, parts);
    }
}

// The texts of the calls noted since the last frame's end.
std::vector<std::string_view> unframed_calls(const CallTexts& texts, const PendingCalls& pending) {
    std::vector<std::string_view> calls;
    for (const std::uint32_t call : pending.calls) {
        calls.emplace_back((call & PendingCalls::new_text) != 0
                               ? pending.new_texts[call & ~PendingCalls::new_text]
                               : texts.texts[call]);
    }
    return calls;
}

// What the log grew by past the last frame kept (nothing once the capture
// is full: its frames stop there).
std::string_view unframed_log(const StreamedRun& run) {
    const FrameCapture& capture = run.capture;
    const std::size_t kept = capture.log_from + capture.log.size();
    if (capture.full || run.log_from > kept || run.log_from + run.log_growth.size() <= kept) {
        return {};
    }
    return std::string_view(run.log_growth).substr(kept - run.log_from);
}

} // namespace

void begin_comparison(RunsCompared& compared, const std::string& path, const std::string& old_label,
                      const std::string& new_label, std::uint32_t start_tick) {
    compared = RunsCompared{};
    compared.result.path = path;
    for (auto [run, label] :
         {std::pair{&compared.old_run, &old_label}, {&compared.new_run, &new_label}}) {
        run->label = *label;
        run->capture.label = *label;
        run->capture.start_tick = start_tick;
    }
}

void compare_ready_frames(RunsCompared& compared) {
    FrameCapture& old_run = compared.old_run.capture;
    FrameCapture& new_run = compared.new_run.capture;
    // Up to the frame both have played, or past it once one has ended.
    std::size_t ready = frames_in_both(old_run, new_run);
    if (compared.old_run.ended) {
        ready = std::max(ready, last_frame(new_run));
    }
    if (compared.new_run.ended) {
        ready = std::max(ready, last_frame(old_run));
    }
    if (ready <= compared.compared) {
        return;
    }
    const bool both = ready == frames_in_both(old_run, new_run);
    for (std::size_t frame = compared.compared + 1; frame <= ready; ++frame) {
        compare_one(compared, frame, compared.pairs);
    }
    compared.compared = ready;
    compared.result.old_frames = last_frame(old_run);
    compared.result.new_frames = last_frame(new_run);
    // Let go of a batch of frames at a time: letting go moves what is kept
    // after them, as much as a build is ahead, so once a frame would cost
    // that for every frame.
    if (ready >= std::min(old_run.first, new_run.first) + forget_after) {
        // Once let go of, the last frame's drawings are the first kept.
        compared.pairs = both ? DrawingPairs{0, 0, compared.pairs.differs} : DrawingPairs{};
        capture_forget(old_run, ready);
        capture_forget(new_run, ready);
    }
    if (compared.texts.texts.size() > 2 * compared.texts_kept + texts_slack) {
        keep_used_texts(compared.texts, {&old_run, &new_run},
                        {&compared.old_run.pending, &compared.new_run.pending,
                         &compared.old_run.calls_before, &compared.new_run.calls_before});
        compared.texts_kept = compared.texts.texts.size();
        for (StreamedRun* run : {&compared.old_run, &compared.new_run}) {
            std::fill(run->text_numbers.begin(), run->text_numbers.end(), StreamedRun::none_yet);
        }
    }
}

bool run_is_ahead(const RunsCompared& compared, const StreamedRun& run) {
    const StreamedRun& other = &run == &compared.old_run ? compared.new_run : compared.old_run;
    return !other.ended && last_frame(run.capture) > last_frame(other.capture) + max_frames_ahead;
}

void finish_comparison(RunsCompared& compared) {
    compared.old_run.ended = compared.new_run.ended = true;
    compare_ready_frames(compared);
    capture_forget(compared.old_run.capture, compared.compared);
    capture_forget(compared.new_run.capture, compared.compared);
    ScenarioComparison& result = compared.result;
    const StreamedRun& old_run = compared.old_run;
    const StreamedRun& new_run = compared.new_run;
    result.old_frames = last_frame(old_run.capture);
    result.new_frames = last_frame(new_run.capture);
    // Calls and log lines after the last frame's end belong to no frame, but
    // differ all the same.
    if (unframed_calls(compared.texts, old_run.pending) !=
            unframed_calls(compared.texts, new_run.pending) ||
        unframed_log(old_run) != unframed_log(new_run)) {
        result.identical = false;
        result.after_last_frame = true;
    }
    // A fault in one build only, or another fault, differs; its first line
    // says what happened (the rest names each build's own files).
    result.old_fault = old_run.fault;
    result.new_fault = new_run.fault;
    result.old_capped = old_run.capped;
    result.new_capped = new_run.capped;
    const auto what = [](const std::string& fault) { return fault.substr(0, fault.find('\n')); };
    if (what(old_run.fault) != what(new_run.fault)) {
        result.identical = false;
    }
}
