/*
 * Keeps the captures of two builds that played the same play and answers, as JSON, how one frame
 * differs between them. The session opens a run with compare_run_begins, gathers a frame's native
 * calls with compare_call, and compare_frame_end then stores them with the drawing and log, or
 * drops them. compare_json picks a frame, says why it cannot be compared or lists its differences,
 * and adds outlined pictures. Writes to the captures and their texts hold the mutex in
 * LiveCompare; the session's thread, their only writer, reads the current capture without it.
 */
#include "live/live_compare.h"

#include "compare/frame_capture.h"
#include "compare/frame_compare.h"
#include "compare/report.h"
#include "scenario/runner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace {

const char* const no_previous =
    "No previous build yet: when the plugin is rebuilt, the session replays this play on the new "
    "build, and its frames are compared here with this build's.";

const char* afresh_note(PlayChange change) {
    switch (change) {
    case PlayChange::rebuilt_fresh:
        return "The rebuilt plugin started afresh (--no-replay): no play of the previous build is "
               "the same, so there is nothing to compare with. The next rebuild is compared with "
               "this build.";
    case PlayChange::restarted:
        return "Start over began a new play: nothing of the previous build's play is the same. "
               "The next rebuild is compared with this build.";
    case PlayChange::clock_moved:
        return "The play started again at another clock: the previous build's frames are of "
               "another clock, so there is nothing to compare with. The next rebuild is compared "
               "with this build.";
    // PlayChange::first ends here; compare_run_begins does not ask for a note on
    // PlayChange::rebuilt.
    default:
        return no_previous;
    }
}

// Reads a whole number, giving 0 for a missing, empty or malformed value. Nine digits at most
// (999999999) fit even a 32-bit unsigned long, so std::stoul cannot throw here.
std::size_t number_param(const std::map<std::string, std::string>& params, const char* name) {
    const auto found = params.find(name);
    if (found == params.end() || found->second.empty() || found->second.size() > 9 ||
        found->second.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return static_cast<std::size_t>(std::stoul(found->second));
}

// Draws one build's side of a frame with its changes outlined; a build without the frame gets an
// empty string.
std::string frame_picture(const FrameDrawing* drawing, const std::vector<DrawingChange>& changes,
                          bool old_side) {
    if (drawing == nullptr) {
        return "";
    }
    std::vector<PixelBox> boxes;
    for (const DrawingChange& change : changes) {
        // Something only one build drew has a box on that side alone, so the other picture gets no
        // outline for it.
        if (old_side ? change.in_old : change.in_new) {
            boxes.push_back(old_side ? change.old_box : change.new_box);
        }
    }
    return outlined_svg(*drawing, boxes);
}

nlohmann::json lines_json(const FrameLines& lines) {
    return {{"old", lines.old_lines}, {"new", lines.new_lines}};
}

// The frame count is also the number of the last frame kept, since frames count from 1.
nlohmann::json build_json(const FrameCapture& capture) {
    return {{"label", capture.label},
            {"frames", capture.frames.size()},
            {"bytes", capture.bytes},
            {"full", capture.full}};
}

// Why one frame has nothing to compare, or empty when both builds kept it.
std::string missing(const LiveCompare& compare, std::size_t frame) {
    const auto kept = [](const FrameCapture& capture) {
        return std::to_string(capture.frames.size());
    };
    const std::string bound =
        "(at most " + std::to_string(max_capture_bytes >> 20) + " MB a build; ";
    // Tested first: a build that failed to load has no frames, and would otherwise be reported
    // further down as merely not having played this far yet.
    if (compare.current.frames.empty() && !compare.load_error.empty()) {
        return "This build could not be loaded (" + compare.load_error +
               "): nothing of it to compare. The previous build's frames are kept for the next "
               "rebuild.";
    }
    // With 120 frames kept, frame 120 passes and 121 gets a note. The full flag tells a capture
    // that hit its size bound from a play that really ended there.
    if (frame > compare.previous.frames.size()) {
        return "Frame " + std::to_string(frame) +
               (compare.previous.full
                    ? " is past what is kept of the previous build " + bound + "kept to frame " +
                          kept(compare.previous) + ")."
                    : " is past the end of the previous build's play (it played to frame " +
                          kept(compare.previous) + "): nothing to compare.");
    }
    if (frame > compare.current.frames.size()) {
        return "Frame " + std::to_string(frame) +
               (compare.current.full ? " is past what is kept of this build " + bound +
                                           "kept to frame " + kept(compare.current) + ")."
                                     : " has not been played by this build yet (it is at frame " +
                                           kept(compare.current) + ").");
    }
    return "";
}

} // namespace

void compare_run_begins(LiveCompare& compare, PlayChange change, const std::string& label,
                        std::uint32_t start_tick, const std::string& load_error) {
    std::lock_guard lock(compare.mutex);
    if (change == PlayChange::rebuilt) {
        // A build that could not be loaded, or played nothing, leaves the
        // build before it as the one to compare with.
        if (!compare.current.frames.empty()) {
            // If build A played 300 frames and build B failed to load, this is skipped when C
            // arrives, so C is compared with A.
            compare.previous = std::move(compare.current);
            compare.has_previous = true;
        }
        // Runs after the move, so the run that just ended counts as previous. The current capture
        // is not listed because it is replaced below.
        keep_used_texts(compare.texts, {&compare.previous});
    } else {
        compare.previous = FrameCapture{};
        compare.has_previous = false;
        compare.texts = CallTexts{};
        compare.note = afresh_note(change);
    }
    compare.current = FrameCapture{};
    compare.current.label = label;
    compare.current.start_tick = start_tick;
    compare.load_error = load_error;
    compare.pending = PendingCalls{}; // the texts' numbers may have changed
}

// The call only waits in the pending list, which belongs to the session's thread, so no lock is
// taken for each call.
void compare_call(LiveCompare& compare, std::uint64_t frame, const std::string& call) {
    // Only the session's thread writes the current capture: it reads it unlocked.
    if (capture_wants(compare.current, frame)) {
        capture_call(compare.pending, call);
    }
}

void compare_frame_end(LiveCompare& compare, std::uint64_t frame, std::uint32_t tick,
                       const FrameDrawing& drawing, const std::string& log) {
    if (!capture_wants(compare.current, frame)) {
        // Calls left pending here would be stored with the next frame that is kept.
        drop_pending_calls(compare.pending);
        return;
    }
    std::lock_guard lock(compare.mutex);
    capture_frame(compare.current, compare.texts, compare.pending, frame, tick, drawing, log);
}

std::uint64_t compare_frames_kept(LiveCompare& compare) {
    // A full capture takes no more frames, so it answers with the largest 64-bit value: the
    // std::min in LiveRun::play then follows the trace alone. Otherwise, with 500 frames traced
    // and 300 kept, calls are asked for after frame 300.
    return compare.current.full ? ~std::uint64_t{0} : compare.current.frames.size();
}

void compare_cut(LiveCompare& compare, std::size_t frames) {
    // One lock covers both cuts, so a reader cannot see one build shortened and the other not.
    std::lock_guard lock(compare.mutex);
    capture_cut(compare.previous, frames);
    capture_cut(compare.current, frames);
}

std::string compare_json(LiveCompare& compare, const std::map<std::string, std::string>& params) {
    // Held to the end, so the captures and texts stay the same between the search, the comparison
    // and the pictures.
    std::lock_guard lock(compare.mutex);
    // A missing or malformed frame parameter reads as 0 and becomes frame 1, the first there is.
    std::size_t frame = std::max<std::size_t>(1, number_param(params, "frame"));
    nlohmann::json json = {{"ready", compare.has_previous},
                           {"previous", build_json(compare.previous)},
                           {"current", build_json(compare.current)},
                           {"load_error", compare.load_error}};
    if (!compare.has_previous) {
        json["note"] = compare.note.empty() ? no_previous : compare.note;
        // Text that is not valid UTF-8 gets replacement characters; the default handler would
        // throw instead.
        return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    const auto go = params.find("go");
    // Any other value of go is ignored, and the frame asked for is shown.
    if (go != params.end() &&
        (go->second == "first" || go->second == "previous" || go->second == "next")) {
        // A step goes by runs of differing frames, to the first frame of one.
        const std::size_t found =
            go->second == "first" ? next_differing_run(compare.previous, compare.current, 0)
            : go->second == "previous"
                ? previous_differing_run(compare.previous, compare.current, frame)
                : next_differing_run(compare.previous, compare.current, frame);
        const std::size_t both = frames_in_both(compare.previous, compare.current);
        json["found"] = found != 0;
        // Zero means no run was found: the frame asked for stays selected and is still described
        // below, beside the search message.
        if (found != 0) {
            frame = found;
        } else {
            json["search"] =
                go->second == "previous"
                    ? "No run of differing frames before frame " + std::to_string(frame) + "."
                    : "No run of differing frames " +
                          (go->second == "first" ? std::string("in")
                                                 : "after frame " + std::to_string(frame) + " in") +
                          " the " + std::to_string(both) + " frames both builds played.";
        }
    }
    json["frame"] = frame;
    // Worked out after the step, so that it speaks of the frame finally shown.
    const std::string note = missing(compare, frame);
    json["note"] = note;
    // A frame only one build has is shown, but not compared.
    FrameComparison comparison =
        compare_frame(compare.previous, compare.current, compare.texts, frame);
    // A frame with a note must not count as differing, so its differences are emptied while its
    // number, game time and drawings stay.
    if (!note.empty()) {
        const std::uint32_t game_ms = comparison.difference.game_ms;
        comparison.difference = FrameDifference{};
        comparison.difference.frame = frame;
        comparison.difference.game_ms = game_ms;
        comparison.changes.clear();
    }
    if (comparison.difference.drawing || !comparison.difference.natives.empty() ||
        !comparison.difference.log.empty()) {
        // The search looks before the frame it is given, so frame + 1 lets this frame's own run be
        // found. For a run starting at 40 and frame 40, searching before 41 gives 40; searching
        // before 40 would miss it.
        const std::size_t start =
            previous_differing_run(compare.previous, compare.current, frame + 1);
        json["run"] = {start, differing_run_end(compare.previous, compare.current, start)};
    }
    const FrameDifference& difference = comparison.difference;
    json["game_time"] = format_game_time(difference.game_ms);
    json["differs"] = difference.drawing || !difference.natives.empty() || !difference.log.empty();
    json["old_svg"] = frame_picture(comparison.old_drawing, comparison.changes, true);
    json["new_svg"] = frame_picture(comparison.new_drawing, comparison.changes, false);
    nlohmann::json changes = nlohmann::json::array();
    std::vector<PixelBox> boxes;
    for (const DrawingChange& change : comparison.changes) {
        changes.push_back(change.what);
        // A shape that moved adds both its old and its new place, so the close-up takes in the
        // two.
        for (const auto& [in, box] :
             {std::pair{change.in_old, change.old_box}, std::pair{change.in_new, change.new_box}}) {
            if (in) {
                boxes.push_back(box);
            }
        }
    }
    json["changes"] = changes;
    // Changes were cleared for a frame with a note, so boxes remain only when both builds kept the
    // frame; dereferencing new_drawing relies on that.
    if (!boxes.empty()) {
        const PixelBox around = around_boxes(boxes, *comparison.new_drawing);
        json["close_up"] = {around.x, around.y, around.w, around.h};
    }
    json["natives"] = lines_json(difference.natives);
    json["log"] = lines_json(difference.log);
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
