/*
 * Turns a recording into steps that either run frames or run none, then hands them to the runner
 * one at a time so that play stops at a chosen frame. A replay is set up from the start or from a
 * checkpoint, after which each feed moves next and into forward by what it gave out. A wait-until
 * has no known length until it has been played; the feed after it measures it, and later replays
 * use that number.
 */
#include "live/travel.h"

#include "scenario/key_names.h"
#include "scenario/runner.h"

#include <algorithm>
#include <utility>

std::uint64_t Travel::frames_of(const BranchStep& step) const {
    switch (step.command.op) {
    case Command::Op::wait:
        return wait_frames(step.command.ms, frame_ms);
    case Command::Op::wait_until: {
        const auto found = until_frames.find(step.command.line);
        return found == until_frames.end() ? unknown_frames : found->second;
    }
    default:
        return 0;
    }
}

// A step of unknown length before the end makes the target the answer, as the frames after it
// cannot be summed.
std::uint64_t Travel::end() const {
    std::uint64_t frames = 0;
    for (const BranchStep& step : script) {
        const std::uint64_t more = frames_of(step);
        if (more == unknown_frames) {
            return target;
        }
        frames += more;
    }
    return std::min(frames, target);
}

std::vector<BranchStep> branch_steps(const std::vector<Command>& commands) {
    std::vector<BranchStep> steps;
    steps.reserve(commands.size());
    for (const Command& command : commands) {
        if (command.op != Command::Op::hold) {
            steps.push_back({command, BranchStep::Piece::whole, 0});
            continue;
        }
        const std::array<Command, 3> pieces = hold_pieces(command);
        // Each piece carries the hold's whole time, which travel_point writes out once only the
        // key up is left.
        steps.push_back({pieces[0], BranchStep::Piece::hold_down, command.ms});
        steps.push_back({pieces[1], BranchStep::Piece::hold_wait, command.ms});
        steps.push_back({pieces[2], BranchStep::Piece::hold_up, command.ms});
    }
    return steps;
}

// Sets only the position and the target: pause_at keeps its value, and so does until_frames, whose
// measured lengths a later replay needs.
void travel_start(Travel& travel, std::vector<BranchStep> script, std::uint64_t target) {
    travel.script = std::move(script);
    travel.next = 0;
    travel.into = 0;
    travel.target = target;
    travel.fed_whole = false;
    travel.replaying = true;
}

bool travel_start_at(Travel& travel, std::vector<BranchStep> script, std::uint64_t at,
                     std::uint64_t target) {
    std::uint64_t frame = 0;
    std::size_t next = 0;
    std::uint64_t into = 0;
    for (; next < script.size(); ++next) {
        const std::uint64_t frames = travel.frames_of(script[next]);
        // Steps without frames are passed over before at, but once frame reaches at the first step
        // of whatever kind ends the search. This test also comes before the one for unknown
        // lengths, so a wait-until that begins at at does no harm.
        if (frames == 0 || frame >= at) {
            if (frame >= at) {
                break; // an input right after frame at: not played yet
            }
            continue;
        }
        if (frames == unknown_frames) {
            return false;
        }
        // With waits of 10 and 20 frames and at 15, the first brings frame to 10, and the second,
        // as 30 > 15, is entered with into 5.
        if (frame + frames > at) {
            into = at - frame;
            break;
        }
        frame += frames;
    }
    // The script ran out before at. Travel has not been changed yet, so a false return leaves the
    // earlier replay as it was.
    if (frame + into < at) {
        return false;
    }
    travel_start(travel, std::move(script), target);
    travel.next = next;
    travel.into = into;
    return true;
}

bool travel_feed(Travel& travel, std::uint64_t frame, Command& out) {
    // The step fed whole by the last call has been played by now, so the frames since fed_at are
    // its length. The flag is cleared first so that it is measured once.
    if (travel.fed_whole) {
        travel.fed_whole = false;
        const Command& fed = travel.script[travel.fed].command;
        if (fed.op == Command::Op::wait_until) {
            travel.until_frames[fed.line] = frame - travel.fed_at;
        }
    }
    // pause_at holds back every step, those without frames too, while the target below holds back
    // only steps that run frames.
    if (!travel.ahead() || frame >= travel.pause_at) {
        return false;
    }
    const BranchStep& step = travel.script[travel.next];
    const std::uint64_t frames = travel.frames_of(step);
    out = step.command;
    if (frames > 0) {
        if (frame >= travel.target) {
            return false;
        }
        // Both limits lie beyond frame here, so the subtraction cannot wrap. With 10 frames in the
        // wait, 4 played and 3 left to the limit, 6 > 3 cuts it: 3 frames are fed and into becomes
        // 7, with next still on this step.
        const std::uint64_t left = std::min(travel.target, travel.pause_at) - frame;
        if (frames != unknown_frames && frames - travel.into > left) {
            // The frame asked for lies inside: play up to it, as a wait (a
            // wait-until's condition did not hold in those frames).
            out.op = Command::Op::wait;
            out.ms = static_cast<std::uint32_t>(left * travel.frame_ms);
            travel.into += left;
            return true;
        }
        // What earlier cuts played comes off the time. At 16 ms a frame, a 160 ms wait with into 7
        // has 48 ms left; the test below keeps the unsigned result from wrapping.
        const auto played_ms = static_cast<std::uint32_t>(travel.into * travel.frame_ms);
        out.ms = out.ms > played_ms ? out.ms - played_ms : 0;
    }
    travel.fed = travel.next;
    // Counted back to the step's true beginning, so a wait-until played in several parts is
    // measured as one.
    travel.fed_at = frame - travel.into;
    travel.fed_whole = true;
    ++travel.next;
    travel.into = 0;
    return true;
}

BranchPoint travel_point(const Travel& travel) {
    BranchPoint point;
    if (!travel.ahead()) {
        return point;
    }
    const BranchStep& step = travel.script[travel.next];
    point.line = step.command.line;
    const auto wait_line = [&](std::uint64_t frames) {
        return "wait " + std::to_string(frames * travel.frame_ms) + "ms";
    };
    // A hold is one line in the recording, so a stop inside it must say what was done. With 3
    // frames of its wait played at 16 ms each, done holds the key down and "wait 48ms"; before the
    // key up it holds the key down and the whole wait.
    if (step.piece == BranchStep::Piece::hold_wait || step.piece == BranchStep::Piece::hold_up) {
        point.done.push_back("down " + key_name(step.command.key));
    }
    if (step.piece == BranchStep::Piece::hold_up) {
        point.done.push_back("wait " + std::to_string(step.hold_ms) + "ms");
    } else if (travel.into > 0) {
        point.done.push_back(wait_line(travel.into));
    }
    return point;
}
