// The live session's side of its game process: starting it for a run,
// sending it orders and taking its reports (game_protocol.h), watching that
// its scripts yield, and ending it. Whatever the plugin does ends only the
// game process; the link then says how it ended.
#pragma once

#include "live/game_child.h"
#include "live/game_protocol.h"
#include "platform/game_fork.h"
#include "platform/game_process.h"
#include "scenario/runner.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// The game's folder when no files are kept: the parent's, removed once the
// last game and checkpoint working in it are gone.
struct ScratchFolder {
    std::string path;
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();
};

struct GameLink {
    GameProcess process;
    GameProcessWatching watching;
    std::size_t taken = 0; // bytes of watching.end.received already read
    std::shared_ptr<ScratchFolder> scratch;
    std::uint32_t watchdog_ms = 0;
    bool running = false;
    // Once it has ended without finishing: the fault report (what happened,
    // where, the calls, the backtrace), or what the parent saw of its end.
    std::string fault;
};

// Starts a game process for one run; false and why when none could start.
bool game_link_start(GameLink& link, const LiveGameSettings& settings, std::string& error);
// Starts a game process that is a copy of the checkpoint, made of a game
// this link played (its folder is scratch); false and why when none started.
bool game_link_restore(GameLink& link, const GameCheckpoint& checkpoint,
                       std::shared_ptr<ScratchFolder> scratch, std::uint32_t watchdog_ms,
                       std::string& error);
// Has the game process, waiting for an order, fork a checkpoint of itself,
// handing each report on the way to take; false when none was made.
bool game_link_checkpoint(GameLink& link, GameCheckpoint& checkpoint,
                          const std::function<void(GameReport, const std::string&)>& take);
// Ends the game process at once, without its result.
void game_link_end(GameLink& link);
// The same for several at once.
void game_links_end(std::span<GameLink* const> links);
// False when the game process is gone.
bool game_link_order(GameLink& link, GameOrder order, std::string_view payload = {});
// The next report, waiting at most wait_ms for it; false when none came in
// that time. Once the game process has ended and every report was taken,
// running is false (fault says why, unless it finished).
bool game_link_next(GameLink& link, int wait_ms, GameReport& kind, std::string& payload);
// Waits at most wait_ms for any of several running links to have a report
// (or to end); game_link_next(link, 0, ...) then takes them.
void game_links_wait(std::span<GameLink* const> links, int wait_ms);
// Asks the game process to finish and waits for its result (half a second
// when a script is spinning, a few otherwise), handing each report on the
// way to take; then ends it however it stands and removes its scratch
// folder. Harmless when it has ended.
void game_link_finish(GameLink& link,
                      const std::function<void(GameReport, const std::string&)>& take);
