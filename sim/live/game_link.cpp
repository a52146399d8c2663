/*
 * Runs the parent's end of a game process: starts or restores it, sends it orders, and takes its
 * reports one at a time from a buffer of received bytes. Reading a report is also where the end of
 * the process is noticed, so callers that wait keep asking for the next one and watch the running
 * flag. Making a checkpoint and finishing are both built on that loop, with a time limit. A link's
 * scratch folder is shared, and goes when its last holder lets go.
 */
#include "live/game_link.h"

#include "platform/files.h"
#include "scenario/game_run.h"

#include <chrono>
#include <vector>

namespace {

// How long a finishing game process has to send its result: a script that
// does not yield in that time spins, and the process is ended; one busy
// outside the scripts (loading the plugin, writing its files) is given more.
constexpr auto spinning_grace = std::chrono::milliseconds(500);
constexpr auto finish_grace = std::chrono::seconds(3);

void end_link(GameLink& link) {
    // The process is killed before the link lets go of the folder, so that a game still running
    // does not lose the folder it works in.
    game_process_kill(link.watching);
    link.running = false;
    link.scratch.reset();
}

} // namespace

ScratchFolder::~ScratchFolder() {
    // An empty path means that no folder could be made, so there is nothing to remove.
    if (!path.empty()) {
        remove_dir_tree(path);
    }
}

bool game_link_start(GameLink& link, const LiveGameSettings& settings, std::string& error) {
    link = GameLink{};
    link.watchdog_ms = settings.watchdog_ms;
    LiveGameSettings child = settings;
    if (child.out_dir.empty()) {
        // The game's folder is the parent's, so that it goes whatever ends the child.
        link.scratch = std::make_shared<ScratchFolder>();
        link.scratch->path = make_temp_dir("varnel-live");
        if (link.scratch->path.empty()) {
            error = temp_dir_problem();
            link.scratch.reset();
            return false;
        }
        child.scratch_dir = link.scratch->path;
    }
    if (!game_process_start_with_orders(
            link.process,
            [&child](int to_parent, int from_parent) {
                return play_live_game(to_parent, from_parent, child);
            },
            error)) {
        link.scratch.reset();
        return false;
    }
    link.watching = GameProcessWatching{};
    // This points into the link itself, so a running link must stay where it is: a copy would
    // still watch the process member of the old one.
    link.watching.process = &link.process;
    link.running = true;
    return true;
}

bool game_link_restore(GameLink& link, const GameCheckpoint& checkpoint,
                       std::shared_ptr<ScratchFolder> scratch, std::uint32_t watchdog_ms,
                       std::string& error) {
    link = GameLink{};
    link.watchdog_ms = watchdog_ms;
    if (!game_checkpoint_restore(checkpoint, link.process, error)) {
        return false;
    }
    link.scratch = std::move(scratch);
    link.watching.process = &link.process;
    link.running = true;
    return true;
}

bool game_link_checkpoint(GameLink& link, GameCheckpoint& checkpoint,
                          const std::function<void(GameReport, const std::string&)>& take) {
    if (!game_link_order(link, GameOrder::checkpoint)) {
        return false;
    }
    GameReport kind{};
    std::string payload;
    const auto asked = std::chrono::steady_clock::now();
    while (link.running && std::chrono::steady_clock::now() - asked < finish_grace) {
        if (!game_link_next(link, 20, kind, payload)) {
            continue;
        }
        if (kind == GameReport::checkpoint) {
            // An empty payload is the game's answer that no checkpoint was made. Reports written
            // before the answer go to take, which must be callable here, so that none of them is
            // lost on the way.
            return !payload.empty() && game_checkpoint_take(link.process, checkpoint);
        }
        take(kind, payload);
    }
    return false;
}

void game_link_end(GameLink& link) {
    if (link.running) {
        end_link(link);
    }
}

void game_links_end(std::span<GameLink* const> links) {
    std::vector<GameProcessWatching*> watchings;
    for (GameLink* link : links) {
        if (link->running) {
            watchings.push_back(&link->watching);
        }
    }
    // The processes are killed together in one call; the loop after it then clears the state and
    // folder of the links one by one.
    game_processes_kill(watchings);
    for (GameLink* link : links) {
        game_link_end(*link);
    }
}

bool game_link_order(GameLink& link, GameOrder order, std::string_view payload) {
    return link.running && !link.watching.done &&
           game_process_send(link.process.to_child, static_cast<std::uint8_t>(order), payload);
}

bool game_link_next(GameLink& link, int wait_ms, GameReport& kind, std::string& payload) {
    if (!link.running) {
        return false;
    }
    // Two turns at most: look in the buffer, let more bytes in once, and look again. False
    // therefore means either nothing yet or, when running has become false, the end.
    for (bool waited = false;; waited = true) {
        std::string& received = link.watching.end.received;
        std::string_view unread = std::string_view(received).substr(link.taken);
        std::uint8_t raw = 0;
        std::string_view found;
        if (game_process_next_message(unread, raw, found)) {
            kind = static_cast<GameReport>(raw);
            payload.assign(found);
            // unread now starts after the message: with 100 bytes received and 35 left unread,
            // taken becomes 65. The front is erased only past 1 MiB, to spare moving the rest for
            // every message; payload is already a copy by then.
            link.taken = received.size() - unread.size();
            if (link.taken > (std::size_t{1} << 20)) {
                received.erase(0, link.taken);
                link.taken = 0;
            }
            if (kind == GameReport::fault) {
                link.fault = "FAULT: " + payload;
            }
            return true;
        }
        // Reached once no whole message is left, so the last reports come out before the end is
        // told. A fault the game reported itself is kept over the words for a silent end, and exit
        // status 0 is no fault.
        if (link.watching.done) {
            if (link.fault.empty() && link.watching.end.exit_status != 0) {
                link.fault = "FAULT: " + silent_end_text(link.watching.end,
                                                         watchdog_hang_text(link.watchdog_ms));
            }
            end_link(link);
            return false;
        }
        if (waited) {
            return false;
        }
        game_process_pass(link.watching, wait_ms, link.watchdog_ms, nullptr);
    }
}

void game_links_wait(std::span<GameLink* const> links, int wait_ms) {
    std::vector<GameProcessWatching*> watchings;
    for (GameLink* link : links) {
        if (link->running) {
            watchings.push_back(&link->watching);
        }
    }
    // This lets bytes in but takes no reports; game_link_next does that afterwards. The first
    // link's watchdog time is used for them all, so links waited on together should share one.
    game_processes_pass(watchings, wait_ms, links.empty() ? 0 : links.front()->watchdog_ms);
}

void game_link_finish(GameLink& link,
                      const std::function<void(GameReport, const std::string&)>& take) {
    if (!link.running) {
        return;
    }
    game_link_order(link, GameOrder::finish);
    const auto asked = std::chrono::steady_clock::now();
    GameReport kind{};
    std::string payload;
    while (link.running) {
        // Both are read afresh in each turn: after 700 ms a process inside a script is ended,
        // while one writing its files may go on until 3 s, unless it enters a script before then.
        // Reports are read even when take is empty, as that is how the process's end is seen.
        const auto waited = std::chrono::steady_clock::now() - asked;
        const bool in_script = link.process.watch->in_script.load() != 0;
        if (waited > finish_grace || (in_script && waited > spinning_grace)) {
            break;
        }
        if (game_link_next(link, 20, kind, payload) && take) {
            take(kind, payload);
        }
    }
    end_link(link);
}
