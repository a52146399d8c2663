// What the page shows: the frame, its overlays and the map, the timeline,
// the log and the recording, published for the server's threads to read.
#include "live/live_run.h"

#include "game/world_view.h"

#include "live/world_view.h"
#include "picture/frame_picture.h"
#include "scenario/runner.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t natives_shown = 200;

} // namespace

void LiveRun::publish(Sim& sim, RunWatch& watch) {
    const World& world = sim.world();
    const FrameDrawing& frame = world.screen.current;
    std::string svg = frame_svg(frame, frame.width, frame.height);
    // Without the XML declaration: the page puts it into its document. And
    // without the title, which names the frame: the page fetches the picture
    // only when the drawing changes, so a frame number in it would go stale
    // (the page's clock names the frame).
    svg.erase(0, svg.find("<svg"));
    if (const std::size_t title = svg.find("<title>"); title != std::string::npos) {
        const std::size_t end = svg.find("</title>\n", title);
        svg.erase(title, end == std::string::npos ? 0 : end + 9 - title);
    }
    if (part->published.models.empty()) {
        std::vector<std::string> names;
        for (const auto& [hash, model] : world.models) {
            names.push_back(model.name);
        }
        std::sort(names.begin(), names.end());
        part->published.models = names;
    }
    const std::uint32_t elapsed = sim.now() - recording.start_tick;
    nlohmann::json state = {
        {"frame", sim.frame()},
        {"frames", branch_frames}, // the branch's length: the scrubber's end
        {"ahead", travel.ahead()}, // looking at a past frame of the branch
        {"cuts", cuts.size()},
        {"tick", sim.now()},
        {"game_time", format_game_time(elapsed)},
        {"paused", pace.paused},
        {"speed", pace.speed},
        {"build", build},
        {"plugin", options.plugin_path},
        {"notice", notice},
        {"failure", part->failure},
        {"replay_on_reload", options.replay_on_reload},
        {"can_save", !options.out_dir.empty()},
        {"recorded_lines", recording.played.size() + (recording.pending_frames > 0 ? 1 : 0)},
        {"partners", watch.partners.size()},
        {"subject", watch.subject != 0},
        {"subject_vehicle", watch.subject_vehicle != 0},
        {"models", part->published.models},
        {"overlay", overlay_json(world, fade_alpha(part->published.last_fade,
                                                   part->published.fade_tick, sim.now()))},
        {"map", map_json(world, watch)},
        {"breaks", break_points_json(breaks)},
    };
    std::lock_guard lock(shared.mutex);
    shared.state_json = state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (svg != shared.svg) {
        ++shared.svg_id;
    }
    shared.svg = std::move(svg);
    shared.timeline.append(part->timeline.text, part->published.timeline_at);
    part->published.timeline_at = part->timeline.text.size();
    shared.log.append(watch.log, part->published.log_at);
    part->published.log_at = watch.log.size();
    if (recording.played.size() != part->published.recording_lines) {
        shared.recording = recording.settled_text(build);
        part->published.recording_lines = recording.played.size();
    }
    shared.recording_wait_ms = recording.pending_frames * recording.frame_ms;
    ++shared.version;
    shared.wake.notify_all();
    if (shared.natives_wanted) {
        shared.natives_wanted = false;
        shared.natives = natives_text(sim);
        ++shared.natives_serial;
        shared.wake.notify_all();
    }
    part->published.last = LiveClock::now();
    part->published.due = false;
}

std::string LiveRun::natives_text(Sim& sim) {
    const Trace& trace = sim.trace();
    std::string text;
    const std::size_t first =
        trace.entries.size() > natives_shown ? trace.entries.size() - natives_shown : 0;
    for (std::size_t i = first; i < trace.entries.size(); ++i) {
        const TraceEntry& entry = trace.entries[i];
        text += std::to_string(entry.frame) + " " + std::to_string(entry.tick) + " " +
                readable_trace_call(trace, entry) + "\n";
    }
    return text;
}
