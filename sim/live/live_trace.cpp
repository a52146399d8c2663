#include "live/live_trace.h"

#include "scenario/runner.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

void open_at_end(LiveTrace& trace, std::uint64_t size) {
    trace.file.limit = default_trace_limit_bytes;
    trace.file.written = size;
    trace.file.error = 0;
    trace.file.file.open(trace.path, std::ios::binary | std::ios::app);
}

} // namespace

void live_trace_begin(LiveTrace& trace, const std::string& path) {
    live_trace_end(trace);
    trace.path = path;
    trace.frame_end.assign(1, 0);
    trace.cut_frame = 0;
    trace.file.cut = false;
    if (!path.empty()) {
        std::error_code ec;
        fs::remove(path, ec);
        open_at_end(trace, 0);
    }
}

void live_trace_call(LiveTrace& trace, std::uint64_t frame, std::uint32_t tick,
                     const std::string& call) {
    if (frame > trace.frames() && trace.file.file.is_open() && !trace.file.cut) {
        trace.file.write(std::to_string(frame) + " " + std::to_string(tick) + " " + call);
        if (trace.file.cut) {
            // The closing line is in the file but not counted as written.
            trace.cut_frame = frame;
            trace.file.file.flush();
            std::error_code ec;
            const std::uintmax_t size = fs::file_size(trace.path, ec);
            trace.file.written = ec ? trace.file.written : size;
        }
    }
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
    trace.file.file.close();
    std::error_code ec;
    fs::resize_file(trace.path, trace.frame_end.back(), ec);
    if (trace.cut_frame > frame) {
        trace.cut_frame = 0;
        trace.file.cut = false;
    }
    open_at_end(trace, trace.frame_end.back());
}

void live_trace_end(LiveTrace& trace) {
    if (trace.file.file.is_open()) {
        trace.file.close();
    }
}
