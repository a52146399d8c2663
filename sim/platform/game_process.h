// A game played in a child process of its own, so that whatever the plugin
// does (crash, spin, throw) ends only that process, never the tool. The
// parent reads what the child sends through a pipe and watches, through a
// page of memory the two share, whether a script has yielded lately.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Written by the game process, read by its parent.
struct GameWatch {
    std::atomic<std::uint64_t> turns{0};     // script turns begun so far
    std::atomic<std::uint32_t> in_script{0}; // a script's turn has not ended
    std::atomic<std::uint64_t> frame{0};     // the frame of the newest turn
    std::atomic<std::uint32_t> game_ms{0};   // its game time since the start
};

// Called by the host around each script's turn; they do nothing outside a
// game process.
void game_watch_turn_begins(std::uint64_t frame, std::uint32_t game_ms);
void game_watch_turn_ends();

struct GameProcess {
    int pid = -1;
    int from_child = -1;
    int to_child = -1; // a game process that takes orders: where the parent writes them
    int forks = -1;    // and where its checkpoints come from (platform/game_fork.h)
    GameWatch* watch = nullptr;
};

// Forks a game process that runs body with the pipe's writing end and ends
// with its status, never returning into the caller's code. False, with the
// system's reason, when no process could be made.
bool game_process_start(GameProcess& process, const std::function<int(int to_parent)>& body,
                        std::string& error);

// The same for a game process that plays what its parent orders while it
// runs (a live session): body also gets the pipe's reading end the orders
// come from, which ends when the parent closes process.to_child or is gone.
bool game_process_start_with_orders(GameProcess& process,
                                    const std::function<int(int to_parent, int from_parent)>& body,
                                    std::string& error);

struct GameProcessEnd {
    std::string received;      // every byte the game process sent
    int exit_status = -1;      // its status when it exited; -1 otherwise
    int signal = 0;            // the signal that ended it; 0 otherwise
    std::string signal_text;   // the system's words for it ("Killed")
    bool hung = false;         // a script did not yield within the watchdog
    bool stopped = false;      // a stop signal was passed on to it
    std::uint64_t frame = 0;   // the frame of its newest script turn
    std::uint32_t game_ms = 0; // and that frame's game time
};

// Reads all the game process sends until it ends. A script that runs for
// watchdog_ms of wall time without yielding is stopped by the watchdog
// signal (the process reports where it spins), and killed if it does not
// end within a second. Once stop_requested names a signal, the process is
// sent it and, if it has not ended within half a second, killed.
GameProcessEnd game_process_wait(GameProcess& process, std::uint32_t watchdog_ms,
                                 const std::function<const char*()>& stop_requested);
// What the parent can tell of a game process that ended without its report,
// as a report's text: how it ended (hang_what and the kill for a hang), and
// the frame of its newest script turn.
std::string silent_end_text(const GameProcessEnd& end, const std::string& hang_what);

// How a parent takes what its game processes send while they play, instead
// of keeping it all: take(i, received, open) is called after each read from
// process i (open false once its pipe has closed) and takes what it can off
// received; while holds(i) is true, process i is not read from, so that one
// that runs ahead waits on its pipe (it blocks outside any script's turn).
struct GameProcessReader {
    std::function<void(std::size_t, std::string&, bool)> take;
    std::function<bool(std::size_t)> holds;
};

// The same for several game processes playing at once, their ends in order.
// With a reader, what they send goes to it and their ends' received is empty.
std::vector<GameProcessEnd> game_processes_wait(std::span<GameProcess> processes,
                                                std::uint32_t watchdog_ms,
                                                const std::function<const char*()>& stop_requested,
                                                const GameProcessReader& reader = {});

// The parent's watch over one game process it drives, a pass at a time, so
// that it can do its own work between passes.
struct GameProcessWatching {
    GameProcess* process = nullptr;
    GameProcessEnd end; // received: what has come and the caller has not taken
    bool open = true;   // the pipe from it: closed as it exits
    bool done = false;  // it has ended, and been reaped
    int status = 0;
    bool stop_sent = false;
    std::chrono::steady_clock::time_point stop_sent_at{};
    bool watchdog_sent = false;
    std::chrono::steady_clock::time_point watchdog_sent_at{};
    std::uint64_t seen_turns = ~std::uint64_t{0};
    std::chrono::steady_clock::time_point turn_seen_at = std::chrono::steady_clock::now();
};

// One pass over it: waits at most wait_ms for what it sends and appends that
// to end.received, passes a stop on (stop: a signal's name, or null) and
// keeps its watchdog, as game_process_wait does. True once it has ended:
// end then holds how.
bool game_process_pass(GameProcessWatching& watching, int wait_ms, std::uint32_t watchdog_ms,
                       const char* stop);
// One pass over several at once (those not done): waits at most wait_ms for
// any of them to send, then takes a pass over each as above, without a stop.
void game_processes_pass(std::span<GameProcessWatching* const> watchings, int wait_ms,
                         std::uint32_t watchdog_ms);
// Ends it now (SIGKILL) and reaps it; nothing more is read.
void game_process_kill(GameProcessWatching& watching);
// The same for several, all signalled before any is reaped, so that they
// wind down together.
void game_processes_kill(std::span<GameProcessWatching* const> watchings);

// Messages are framed as a kind byte, a 32-bit length and the payload; what
// a kind means is the caller's. Appends one framed message to bytes.
void game_message(std::string& bytes, std::uint8_t kind, std::string_view payload);
// Writes the bytes whole; false when the parent is gone.
bool game_process_write(int to_parent, std::string_view bytes);
// Sends one whole message at once.
bool game_process_send(int to_parent, std::uint8_t kind, std::string_view payload);
// Reads the next whole message from fd, waiting for it; false once the
// writer is gone. pending keeps what was read beyond it.
bool game_process_read_message(int fd, std::string& pending, std::uint8_t& kind,
                               std::string& payload);
// Takes the next whole message off the front of received; false when none is
// whole.
bool game_process_next_message(std::string_view& received, std::uint8_t& kind,
                               std::string_view& payload);
