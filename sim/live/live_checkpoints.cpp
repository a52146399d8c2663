// The live session's checkpoints of its game (checkpoints.h): made between
// two orders, restored for a go-to in place of a fresh game replaying the
// branch from frame 0.
#include "live/live_run.h"

#include "game/plugin_facts.h"
#include "platform/game_fork.h"
#include "scenario/parser.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Puts a run file back as it was at a checkpoint's frame. The plugin adds
// to KORVAN.log and closes it each time, so it is cut back; the game
// writes timeline.txt buffered, so a game ended before it wrote all may
// have left less of it.
void put_back(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    if (bytes.empty()) {
        fs::remove(path, ec); // as a run begins, before its first line
    } else {
        put_file_back(path.string(), bytes);
    }
}

} // namespace

void LiveRun::make_checkpoint() {
    LiveCheckpoint checkpoint;
    if (!part->game.state.going ||
        !game_link_checkpoint(
            link, checkpoint.process,
            [this](GameReport kind, const std::string& payload) { take_report(kind, payload); })) {
        checkpoints.not_before = part->game.frame + checkpoints.policy.every;
        return;
    }
    checkpoint.scratch = link.scratch;
    checkpoint.game = part->game;
    checkpoint.timeline = part->timeline;
    checkpoints_add(checkpoints, std::move(checkpoint));
}

std::vector<std::uint64_t> LiveRun::travel_starts() const {
    std::vector<std::uint64_t> frames{0};
    for (const LiveCheckpoint& checkpoint : checkpoints.kept) {
        if (checkpoint.game.frame > 0) {
            frames.push_back(checkpoint.game.frame);
        }
    }
    return frames;
}

bool LiveRun::branch_now(std::vector<BranchStep>& steps) {
    Scenario branch;
    std::vector<std::string> errors;
    recording.flush();
    if (recording.has_commands() &&
        !parse_scenario_text(recording.text(build), "live", branch, errors)) {
        return false;
    }
    steps = branch_steps(branch.commands);
    return true;
}

bool LiveRun::restore_start(std::uint64_t frame) {
    std::vector<BranchStep> steps;
    if (!branch_now(steps)) {
        return false;
    }
    const fs::path run_dir =
        options.out_dir.empty() ? fs::path{} : fs::path(options.out_dir) / "live";
    while (LiveCheckpoint* checkpoint = checkpoint_at_or_before(checkpoints, frame)) {
        Travel there = travel;
        there.frame_ms = recording.frame_ms;
        const std::uint64_t at = checkpoint->game.frame;
        if (!travel_start_at(there, steps, at, at)) {
            frame = at - 1; // an earlier one may tell where it stands
            if (at == 0) {
                return false;
            }
            continue;
        }
        // The game on screen goes first: it writes to the files cut back.
        game_link_end(link);
        const fs::path dir = run_dir.empty() ? fs::path(checkpoint->scratch->path) : run_dir;
        put_back(dir / log_file_name, checkpoint->game.log.text);
        if (!run_dir.empty()) {
            put_back(run_dir / "timeline.txt", checkpoint->timeline.text);
        }
        std::string error;
        if (!game_link_restore(link, checkpoint->process, checkpoint->scratch, options.watchdog_ms,
                               error)) {
            // Gone (killed from outside?): the next one back serves.
            checkpoint_drop(checkpoints, *checkpoint);
            if (at == 0) {
                return false;
            }
            frame = at - 1;
            continue;
        }
        std::vector<std::string> call_texts = std::move(part->call_texts);
        fresh_part();
        part->call_texts = std::move(call_texts);
        part->game = checkpoint->game;
        part->game.frame_before_fault = at;
        part->timeline = checkpoint->timeline;
        game_link_order(link, GameOrder::breaks, encode(breaks.list));
        travel = std::move(there);
        travel.replaying = false;
        this->frame = at;
        return true;
    }
    return false;
}
