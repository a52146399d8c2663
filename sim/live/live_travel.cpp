// Time travel in a live session: going to any frame of the branch on screen,
// playing on from there as a new branch, and undoing that.
#include "live/live_compare.h"
#include "live/live_run.h"

#include <algorithm>

void LiveRun::begin_run(const std::vector<Command>& commands, const std::string& trace_path,
                        bool travelling) {
    frame = 0;
    travel.frame_ms = recording.frame_ms;
    travel_start(travel, branch_steps(commands), travelling ? travel_to : unknown_frames);
    // A fresh game makes its files anew: checkpoints of the game before
    // write to those it had.
    checkpoints_drop_all(checkpoints);
    if (!travelling) {
        // A new build, a new start or a new clock: every frame is new.
        branch_frames = 0;
        travel.until_frames.clear();
        live_trace_begin(trace, trace_path);
    }
}

bool LiveRun::replay_next(Command& out) {
    if (!travel.replaying) {
        return false;
    }
    const std::uint64_t end = travel.end();
    for (;;) {
        // On the way, checkpoints where the branch has none yet.
        travel.pause_at =
            checkpoint_wanted_at(checkpoints, end == unknown_frames ? part->game.frame : end);
        if (travel_feed(travel, part->game.frame, out)) {
            return true;
        }
        if (part->game.frame < travel.pause_at || !link.running) {
            break;
        }
        make_checkpoint();
    }
    travel.pause_at = unknown_frames;
    travel.replaying = false;
    if (search.scanning) {
        search_arrived(); // may replay on from here
        if (travel.replaying) {
            return replay_next(out);
        }
    }
    if (!travel.ahead()) {
        travel.script.clear();
        travel.next = 0;
    }
    part->published.due = true;
    pace.next_due = LiveClock::now();
    return false;
}

void LiveRun::after_frame(std::uint64_t played) {
    frame = played;
    branch_frames = std::max(branch_frames, frame);
    live_trace_frame(trace, frame);
}

void LiveRun::go_to(std::uint64_t target) {
    target = std::min(target, branch_frames);
    pace.paused = true;
    pace.steps = 0;
    part->published.due = true;
    // Ahead, the game runs on, unless a checkpoint lies well past it.
    const LiveCheckpoint* nearest = checkpoint_at_or_before(checkpoints, target);
    if (target >= frame &&
        (nearest == nullptr || nearest->game.frame <= frame + checkpoints.policy.every)) {
        if (travel.ahead()) {
            travel.target = target;
            travel.replaying = true;
        }
        return;
    }
    travel_to = target;
    part->end = End::travel;
}

bool LiveRun::travel_control(const LiveInput& input) {
    const Control control = input.control;
    if (control == Control::go_to) {
        go_to(static_cast<std::uint64_t>(input.number));
    } else if (control == Control::back) {
        go_to(frame > 0 ? frame - 1 : 0);
    } else if (control == Control::step && travel.ahead()) {
        go_to(frame + 1);
    } else if (control == Control::speed && travel.ahead()) {
        pace.speed = input.number; // noted once the branch goes on
    } else if (control == Control::undo) {
        undo();
    } else if (control == Control::back_to_break) {
        back_to_break();
    } else {
        if (control == Control::resume && travel.ahead()) {
            cut_branch();
        }
        return false;
    }
    part->published.due = true;
    return true;
}

void LiveRun::cut_branch() {
    Cut cut{recording, frame};
    const BranchPoint point = travel_point(travel);
    recording.cut(point.line, point.done);
    travel.script.clear();
    travel.next = 0;
    travel.into = 0;
    travel.until_frames.erase(travel.until_frames.lower_bound(point.line),
                              travel.until_frames.end());
    branch_frames = frame;
    checkpoints_drop_after(checkpoints, frame);
    live_trace_back_to(trace, frame);
    compare_cut(shared.compare, frame);
    cuts.push_back(std::move(cut));
    part->published.recording_lines = static_cast<std::size_t>(-1);
    std::lock_guard lock(shared.mutex);
    shared.cut_recording = cut_text(cuts.back());
}

void LiveRun::undo() {
    if (cuts.empty()) {
        notice = "undo: nothing was cut";
        return;
    }
    // The two branches agree up to where they part: the trace keeps that.
    Cut& last = cuts.back();
    std::swap(recording, last.branch);
    checkpoints_drop_after(checkpoints, last.frame);
    live_trace_back_to(trace, std::min(last.frame, trace.frames()));
    compare_cut(shared.compare, last.frame);
    travel.until_frames.clear();
    branch_frames = 0;
    travel_to = unknown_frames;
    pace.paused = true;
    part->end = End::travel;
    part->published.recording_lines = static_cast<std::size_t>(-1);
    std::lock_guard lock(shared.mutex);
    shared.cut_recording = cut_text(last);
}

std::string LiveRun::cut_text(const Cut& cut) const {
    return "# Cut from the live session at frame " + std::to_string(cut.frame) +
           ", where another branch went on; undo puts it back.\n" + cut.branch.text(build);
}
