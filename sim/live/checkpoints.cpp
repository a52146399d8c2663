/*
 * Keeps forked games in ascending frame order, and decides when the next is due and which may go.
 * Adding one appends it, thins by spacing alone, measures memory, then thins further while the
 * count or the memory total is over its cap. One allowance of frames, worked out from where a
 * checkpoint stands and how old it is, drives both the timing of new ones and the thinning of old
 * ones. Removals go through one helper, which drops the process and lowers the memory total with
 * it.
 */
#include "live/checkpoints.h"

#include <algorithm>
#include <utility>

namespace {

// Reading a checkpoint's memory walks its page tables (about 0.2 ms): each
// new one is read, and an eighth of the others in turn, so that all are
// read again once as many more as an eighth of them were made.
constexpr std::size_t measure_share = 8;

// The gap allowed after a checkpoint at frame when the game stands at now.
std::uint64_t allowed_gap(const CheckpointPolicy& policy, std::uint64_t frame, std::uint64_t now) {
    // With the default policy, frame 6400 seen from 8000 allows max(128, min(200, 400)) = 200
    // frames; seen from 6500 its age gives 25, so every wins with 128. A now before frame counts
    // as age 0 instead of wrapping.
    const std::uint64_t age = now > frame ? now - frame : 0;
    return std::max(policy.every, std::min(frame / policy.frame_share, age / policy.age_share));
}

void measure(Checkpoints& checkpoints) {
    std::vector<LiveCheckpoint>& kept = checkpoints.kept;
    kept.back().memory = process_memory(kept.back().process.pid);
    // With 20 kept, two readings are renewed in turn; with fewer than eight, none. The modulo is
    // taken at use because the list may have shrunk since.
    for (std::size_t n = kept.size() / measure_share; n > 0; --n) {
        LiveCheckpoint& next = kept[checkpoints.measure_next++ % kept.size()];
        next.memory = process_memory(next.process.pid);
    }
    std::uint64_t total = 0;
    for (const LiveCheckpoint& checkpoint : kept) {
        total += checkpoint.memory.pss_bytes;
    }
    checkpoints.memory_bytes = total;
}

std::vector<std::uint64_t> frames_of(const Checkpoints& checkpoints) {
    std::vector<std::uint64_t> frames;
    frames.reserve(checkpoints.kept.size());
    for (const LiveCheckpoint& checkpoint : checkpoints.kept) {
        frames.push_back(checkpoint.game.frame);
    }
    return frames;
}

void drop_at(Checkpoints& checkpoints, std::size_t at) {
    // gone refers into kept, so it must be used before the erase. The subtraction stops at 0, as
    // the unsigned total would otherwise wrap.
    LiveCheckpoint& gone = checkpoints.kept[at];
    game_checkpoint_drop(gone.process);
    checkpoints.memory_bytes -= std::min(checkpoints.memory_bytes, gone.memory.pss_bytes);
    checkpoints.kept.erase(checkpoints.kept.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

Checkpoints::~Checkpoints() { checkpoints_drop_all(*this); }

std::uint64_t checkpoint_wanted_at(const Checkpoints& checkpoints, std::uint64_t present) {
    const CheckpointPolicy& policy = checkpoints.policy;
    if (policy.every == 0) {
        return unknown_frames;
    }
    if (checkpoints.kept.empty()) {
        return checkpoints.not_before;
    }
    const std::uint64_t newest = checkpoints.kept.back().game.frame;
    return std::max(newest + allowed_gap(policy, newest, present), checkpoints.not_before);
}

std::size_t checkpoint_to_thin(const std::vector<std::uint64_t>& frames, std::uint64_t now,
                               const CheckpointPolicy& policy, bool over) {
    std::size_t best = std::string::npos;
    double best_score = 0;
    for (std::size_t i = 1; i + 1 < frames.size(); ++i) {
        // The gap left by dropping it, over its allowance: frame 8192 between 8064 and 8320, at
        // now 9216, gives 256 / 256 = 1.0, so it may go.
        const double score = static_cast<double>(frames[i + 1] - frames[i - 1]) /
                             static_cast<double>(allowed_gap(policy, frames[i], now));
        if ((over || score <= 1.0) && (best == std::string::npos || score < best_score)) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

void checkpoints_add(Checkpoints& checkpoints, LiveCheckpoint checkpoint) {
    const std::uint64_t now = checkpoint.game.frame;
    const CheckpointPolicy& policy = checkpoints.policy;
    checkpoints.kept.push_back(std::move(checkpoint));
    for (std::size_t gone; (gone = checkpoint_to_thin(frames_of(checkpoints), now, policy,
                                                      false)) != std::string::npos;) {
        drop_at(checkpoints, gone);
    }
    measure(checkpoints);
    const auto over = [&] {
        return checkpoints.kept.size() > policy.most ||
               checkpoints.memory_bytes > policy.memory_cap_bytes;
    };
    // Scores are worked out afresh after a drop, since the gaps around it have grown. With two
    // left none can be chosen, so the loop ends even above a cap.
    for (std::size_t gone; over() && (gone = checkpoint_to_thin(frames_of(checkpoints), now, policy,
                                                                true)) != std::string::npos;) {
        drop_at(checkpoints, gone);
    }
}

void checkpoints_drop_after(Checkpoints& checkpoints, std::uint64_t frame) {
    while (!checkpoints.kept.empty() && checkpoints.kept.back().game.frame > frame) {
        drop_at(checkpoints, checkpoints.kept.size() - 1);
    }
    checkpoints.not_before = 0;
}

void checkpoints_drop_all(Checkpoints& checkpoints) {
    while (!checkpoints.kept.empty()) {
        drop_at(checkpoints, checkpoints.kept.size() - 1);
    }
    checkpoints.not_before = 0;
    checkpoints.memory_bytes = 0;
}

void checkpoint_drop(Checkpoints& checkpoints, const LiveCheckpoint& checkpoint) {
    // The reference must be to an element of kept itself, not a copy: the index comes from its
    // address.
    drop_at(checkpoints, static_cast<std::size_t>(&checkpoint - checkpoints.kept.data()));
}

const LiveCheckpoint* checkpoint_at_or_before(const Checkpoints& checkpoints, std::uint64_t frame) {
    const LiveCheckpoint* found = nullptr;
    for (const LiveCheckpoint& checkpoint : checkpoints.kept) {
        if (checkpoint.game.frame <= frame) {
            found = &checkpoint;
        }
    }
    return found;
}

LiveCheckpoint* checkpoint_at_or_before(Checkpoints& checkpoints, std::uint64_t frame) {
    // as_const picks the const overload; without it this would call itself without end.
    return const_cast<LiveCheckpoint*>(checkpoint_at_or_before(std::as_const(checkpoints), frame));
}
