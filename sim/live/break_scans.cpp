// Back to the previous break point with its stretches scanned side by side:
// each from its own checkpoint (or a fresh game at frame 0) in a game process
// of its own, a few at a time. The answer is the last frame before the one
// searched from in which a break point held, so the nearest stretch that held
// gives it once every nearer one is done; the stretches beyond it are ended
// as soon as one held. A scanning game writes nothing the session keeps: it
// works in a scratch folder of its own, made and removed here, its KORVAN.log
// there starting as the checkpoint's frame had it (break points on log text
// read it), its timeline.txt and trace written no more
// (ScenarioRun::work_in). None outlives the search.
#include "live/live_run.h"

#include "game/plugin_facts.h"
#include "platform/files.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int pass_ms = 20;
// A fresh game forked from this session, which has other threads, can wedge
// before it says it started when one of them held a lock the fork copied
// (the sanitizers' allocator takes none around a fork). Past this, the scans
// are given up and the search goes on one stretch at a time.
constexpr auto start_grace = std::chrono::seconds(10);
// Each stretch reaches back at most this share of the frames searched, so
// that the far ones, the longest, are split among the processes.
constexpr std::uint64_t stretches_per_process = 2;

struct StretchScan {
    BreakSearch stretch; // its frames, and the last that held
    GameLink link;
    Travel travel;
    std::uint64_t frame = 0;   // where its game stands
    bool started = false;      // its game process was started
    bool said_started = false; // it said so (a restored copy needs not)
    std::chrono::steady_clock::time_point started_at{};
    bool done = false; // scanned to its end
};

// How many side by side: the option, and the cores less one.
std::size_t processes_for(int most) {
    const unsigned cores = std::thread::hardware_concurrency();
    const std::size_t spare = cores > 2 ? cores - 1 : 1;
    return std::min<std::size_t>(static_cast<std::size_t>(std::max(most, 1)), spare);
}

// Every scan's game ends with the search, however it ends.
struct EndScans {
    std::vector<StretchScan>& scans;
    ~EndScans() { end_from(0); }
    void end_from(std::size_t first) {
        std::vector<GameLink*> links;
        for (std::size_t i = first; i < scans.size(); ++i) {
            links.push_back(&scans[i].link);
        }
        game_links_end(links);
    }
};

// Its next command, scanned apart (no calls, no trace), or done once its
// stretch has been played to its end.
void feed(StretchScan& scan) {
    Command command;
    if (!travel_feed(scan.travel, scan.frame, command)) {
        scan.done = true;
        return;
    }
    PlayOrder order;
    order.command = command;
    order.calls_after = unknown_frames;
    order.scan = true;
    order.trace_after = unknown_frames;
    game_link_order(scan.link, GameOrder::play, encode(order));
}

// Takes what its game process sent; false when the scan failed (its game did
// not start, stopped or ended before its stretch's end).
bool take_reports(StretchScan& scan) {
    GameReport kind{};
    std::string payload;
    while (game_link_next(scan.link, 0, kind, payload)) {
        if (kind == GameReport::started) {
            StartedReport started;
            decode(payload, started);
            if (!started.going) {
                return false;
            }
            scan.said_started = true;
            game_link_order(scan.link, GameOrder::scan_apart, scan.link.scratch->path);
            feed(scan);
        } else if (kind == GameReport::frame) {
            FrameReport frame;
            decode(payload, frame);
            search_frame(scan.stretch, frame.frame, frame.break_held);
        } else if (kind == GameReport::done) {
            DoneReport done;
            decode(payload, done);
            if (!done.going) {
                return false;
            }
            scan.frame = done.frame;
            feed(scan);
        }
    }
    return scan.done || scan.link.running;
}

} // namespace

bool LiveRun::scan_side_by_side() {
    std::vector<BranchStep> steps;
    if (!branch_now(steps)) {
        return false;
    }
    const std::vector<std::uint64_t> starts = travel_starts();
    const std::size_t processes = processes_for(options.search_processes);
    const std::uint64_t longest =
        processes > 1
            ? std::max<std::uint64_t>(search.from / (processes * stretches_per_process), 1)
            : unknown_frames;

    // The stretches, nearest first, each with where its replay begins.
    std::vector<StretchScan> scans;
    EndScans end_scans{scans};
    for (BreakSearch plan = search; plan.scanning; search_back(plan, starts, longest)) {
        StretchScan& scan = scans.emplace_back();
        scan.stretch = plan;
        scan.frame = plan.start;
        scan.travel = travel;
        scan.travel.frame_ms = recording.frame_ms;
        scan.travel.pause_at = unknown_frames;
        if (plan.start == 0) {
            travel_start(scan.travel, steps, plan.upper);
        } else if (!travel_start_at(scan.travel, steps, plan.start, plan.upper)) {
            return false; // a wait-until before it that this build has not played
        }
    }

    search.scanning = false;
    publish();

    std::size_t next = 0;
    for (;;) {
        // The nearest stretch in which one held so far: those beyond it cannot
        // give the answer.
        std::size_t nearest_held = scans.size();
        for (std::size_t i = 0; i < scans.size() && nearest_held == scans.size(); ++i) {
            if (scans[i].stretch.held != 0) {
                nearest_held = i;
            }
        }
        // Done once every stretch up to that one has been scanned to its end.
        const std::size_t upto = std::min(nearest_held + 1, scans.size());
        end_scans.end_from(upto);
        std::size_t running = 0;
        std::vector<GameLink*> links;
        for (std::size_t i = 0; i < upto; ++i) {
            if (scans[i].started && !scans[i].done) {
                ++running;
                links.push_back(&scans[i].link);
            }
        }
        if (std::all_of(scans.begin(), scans.begin() + static_cast<std::ptrdiff_t>(upto),
                        [](const StretchScan& scan) { return scan.done; })) {
            if (nearest_held == scans.size()) {
                search = scans.back().stretch;
                search.held = 0;
            } else {
                search = scans[nearest_held].stretch;
            }
            search.scanning = true;
            search_arrived();
            return true;
        }
        for (; running < processes && next < upto; ++next, ++running) {
            StretchScan& scan = scans[next];
            std::string error;
            scan.started = true;
            scan.started_at = std::chrono::steady_clock::now();
            if (scan.stretch.start == 0) {
                LiveGameSettings settings = game_settings;
                settings.out_dir.clear(); // a scratch folder of its own
                settings.breaks = breaks.list;
                if (!game_link_start(scan.link, settings, error)) {
                    return false;
                }
            } else {
                const LiveCheckpoint* checkpoint =
                    checkpoint_at_or_before(checkpoints, scan.stretch.start);
                auto folder = std::make_shared<ScratchFolder>();
                folder->path = make_temp_dir("varnel-scan");
                if (checkpoint == nullptr || folder->path.empty() ||
                    (!checkpoint->game.log.text.empty() &&
                     !write_new_file((fs::path(folder->path) / log_file_name).string(),
                                     checkpoint->game.log.text)
                          .empty()) ||
                    !game_link_restore(scan.link, checkpoint->process, folder, options.watchdog_ms,
                                       error)) {
                    return false;
                }
                scan.said_started = true;
                game_link_order(scan.link, GameOrder::breaks, encode(breaks.list));
                game_link_order(scan.link, GameOrder::scan_apart, folder->path);
                feed(scan);
            }
            links.push_back(&scan.link);
        }
        game_links_wait(links, pass_ms);
        for (std::size_t i = 0; i < upto; ++i) {
            if (scans[i].started && !scans[i].done &&
                (!take_reports(scans[i]) ||
                 (!scans[i].said_started &&
                  std::chrono::steady_clock::now() - scans[i].started_at > start_grace))) {
                return false;
            }
        }
        // The page's inputs wait for the search's end, but a save or the
        // session's end.
        if (!inputs_while_busy()) {
            breaks.searching = false;
            breaks.searched = "the search back from frame " + std::to_string(search.from) +
                              " ended with the session";
            return true;
        }
    }
}
