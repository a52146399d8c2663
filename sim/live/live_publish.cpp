// What the page shows: the frame, its overlays and the map, the timeline,
// the log and the recording, published for the server's threads to read.
#include "live/live_run.h"

#include "live/page_view.h"
#include "picture/frame_picture.h"
#include "scenario/runner.h"

#include <algorithm>
#include <vector>

void LiveRun::publish() {
    bool natives_wanted = false;
    {
        std::lock_guard lock(shared.mutex);
        natives_wanted = shared.natives_wanted;
    }
    // Asked of the game process before the lock: it may take a moment.
    FramedText natives = natives_wanted ? natives_text() : FramedText();
    const GameMirror& game = part->game;
    // The drawing is sent when it changes; the sounds are the newest frame's.
    FrameDrawing frame = game.drawing;
    frame.sounds = game.state.sounds;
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
    const bool stopped = !part->failure.empty();
    const std::uint32_t elapsed = game.tick - recording.start_tick;
    nlohmann::json state = {
        {"frame", game.frame},
        {"frames", branch_frames}, // the branch's length: the scrubber's end
        {"ahead", travel.ahead()}, // looking at a past frame of the branch
        {"cuts", cuts.size()},
        {"tick", game.tick},
        {"game_time", format_game_time(elapsed)},
        {"paused", pace.paused},
        {"speed", pace.speed},
        // None runs while stopped: the build that was tried is named.
        {"build", stopped ? nlohmann::json() : nlohmann::json(build)},
        {"plugin", options.plugin_path},
        {"notice", notice},
        {"failure", part->failure},
        {"replay_on_reload", options.replay_on_reload},
        {"can_save", !options.out_dir.empty()},
        {"recorded_lines", recording.played.size() + (recording.pending_frames > 0 ? 1 : 0)},
        {"partners", game.state.partners},
        {"subject", game.state.subject != 0},
        {"subject_vehicle", game.state.subject_vehicle != 0},
        {"models", game.models},
        {"overlay", overlay_json(game.state.view, fade_alpha(game.state.fade_level,
                                                             game.state.fade_tick, game.tick))},
        {"map", map_json(game.state.view)},
        {"breaks", break_points_json(breaks)},
    };
    if (stopped) {
        state["tried"] = build;
    }
    if (!part->fault.empty()) {
        state["fault"] = {{"report", part->fault},
                          {"what", part->fault.substr(0, part->fault.find('\n'))},
                          {"frame_before", game.frame_before_fault},
                          {"game_time", format_game_time(elapsed)}};
    }
    std::lock_guard lock(shared.mutex);
    shared.state = std::move(state);
    if (svg != shared.svg) {
        ++shared.svg_id;
    }
    shared.svg = std::move(svg);
    part->timeline.bring(shared.timeline);
    part->game.log.bring(shared.log);
    if (recording.played.size() != part->published.recording_lines) {
        shared.recording = recording.settled_text(build);
        part->published.recording_lines = recording.played.size();
    }
    shared.recording_wait_ms = recording.pending_frames * recording.frame_ms;
    ++shared.version;
    shared.wake.notify_all();
    if (natives_wanted) {
        shared.natives_wanted = false;
        shared.natives = std::move(natives);
        ++shared.natives_serial;
        shared.wake.notify_all();
    }
    part->published.last = LiveClock::now();
    part->published.due = false;
}
