#include "live/live_trace.h"

#include "scenario/runner.h"
#include "scenario/words.h"

#include <cstdio>

void live_trace_begin(LiveTrace& trace, const std::string& path) {
    live_trace_end(trace);
    trace.path = path;
    trace.frame_end.assign(1, 0);
    trace.cut_frame = 0;
    trace.file.written = 0;
    trace.file.cut = false;
    trace.file.error = 0;
    if (!path.empty()) {
        // Made anew, not to be written at its end: a cut moves the writing back.
        trace.file.open(path, default_trace_limit_bytes);
    }
}

void live_trace_call(LiveTrace& trace, std::uint64_t frame, std::uint32_t tick,
                     const std::string& call) {
    if (frame > trace.frames() && trace.file.file.is_open() && !trace.file.cut) {
        const bool written_so_far = trace.file.error == 0;
        trace.file.write(std::to_string(frame) + " " + std::to_string(tick) + " " + call);
        if (written_so_far && trace.file.error != 0) {
            // Told now, as the session may go on for long; and again at its end.
            std::fprintf(
                stderr, "varnel-sim: cannot write %s: %s; the session's trace stops here\n",
                shown_path(trace.path).c_str(), write_error_text(trace.file.error).c_str());
        }
        if (trace.file.cut) {
            // The closing line is not counted as written, but the frame ends after it.
            trace.cut_frame = frame;
            const std::streamoff size = trace.file.file.stream.tellp();
            trace.file.written = size >= 0 ? static_cast<std::uint64_t>(size) : trace.file.written;
        }
    }
}

std::uint64_t live_trace_room(const LiveTrace& trace) {
    const TraceFile& file = trace.file;
    if (!file.file.is_open() || file.cut || file.error != 0 || file.written >= file.limit) {
        return 0;
    }
    return file.limit - file.written;
}

void live_trace_frame(LiveTrace& trace, std::uint64_t frame) {
    if (frame == trace.frames() + 1) {
        trace.frame_end.push_back(trace.file.written);
    }
}

void live_trace_back_to(LiveTrace& trace, std::uint64_t frame) {
    if (frame >= trace.frames()) {
        return;
    }
    trace.frame_end.resize(frame + 1);
    if (trace.path.empty()) {
        return;
    }
    // Through the open file, never by its name: a link put there since is
    // left alone, as every file the session writes. A write that failed
    // before stays failed: the lines it lost may be of any frame buffered.
    if (const int error = trace.file.file.cut_to(trace.frame_end.back()); trace.file.error == 0) {
        trace.file.error = error;
    }
    trace.file.written = trace.frame_end.back();
    if (trace.cut_frame > frame) {
        trace.cut_frame = 0;
        trace.file.cut = false;
    }
}

int live_trace_end(LiveTrace& trace) {
    if (trace.file.file.is_open()) {
        trace.file.close();
    }
    return trace.file.error;
}
