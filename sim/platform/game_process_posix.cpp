/*
 * Forks game processes, gathers what they send and sees that they end. `start` makes a shared page
 * and the pipes, then forks: the child runs the body and exits, while the parent keeps its ends in
 * a GameProcess. The waiting functions read until the pipe closes and then reap the child;
 * meanwhile watch_over reads the shared page to catch a stuck script and passes stop signals on.
 * `finish` runs once per process, after the reaping, to release the descriptors and the page and
 * reset the GameProcess. The message functions at the end carry framed bytes over the same pipes.
 */
#include "platform/game_process.h"

#include "platform/fault_report.h"
#include "platform/game_fork.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <span>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern GameWatch* current_game_watch;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a stopped or stuck game process has before it is killed.
constexpr milliseconds stop_grace{500};
// Longer than the stop's grace, as the process reports where it spins before it ends.
constexpr milliseconds watchdog_grace{1000};
// The longest sleep in poll, and so about how late a stop request or a stuck script may be
// noticed.
constexpr int poll_ms = 50;
constexpr useconds_t reap_poll_us = 500;
constexpr int pipe_bytes = 1 << 20;

// Makes a single read of at most 64 KiB, to be called once poll has reported the descriptor, or it
// could block. An interrupted read leaves `open` true, and the next pass tries again.
void read_available(int fd, std::string& into, bool& open) {
    // Read beside, not into room made in `into`: making the room would clear
    // it first, a cost of its size on every read however little came.
    char buffer[64 << 10];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
    }
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        open = false;
    }
}

} // namespace

namespace {

// A game process of a tool that serves (a live session) holds none of its
// sockets and files: a connection the tool closes is closed.
void close_other_files(std::array<int, 3> keep) {
    std::sort(keep.begin(), keep.end());
    unsigned from = 3;
    for (const int fd : keep) {
        if (static_cast<unsigned>(fd) > from) {
            close_range(from, static_cast<unsigned>(fd) - 1, 0);
        }
        from = std::max(from, static_cast<unsigned>(fd) + 1);
    }
    close_range(from, ~0u, 0);
}

bool start(GameProcess& process, bool with_orders,
           const std::function<int(int to_parent, int from_parent)>& body, std::string& error) {
    // MAP_SHARED makes parent and child see the same page after the fork; a private one would
    // split at the first write and the watchdog would see no turns.
    void* page =
        mmap(nullptr, sizeof(GameWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        error = std::string("cannot share memory with a game process: ") + std::strerror(errno);
        return false;
    }
    int pipe_ends[2];
    // -1 marks what was not made, so the clean-up loops below can skip it.
    int order_ends[2] = {-1, -1};
    int fork_ends[2] = {-1, -1};
    if (pipe(pipe_ends) != 0) {
        error = std::string("cannot make a pipe to a game process: ") + std::strerror(errno);
        munmap(page, sizeof(GameWatch));
        return false;
    }
    if (with_orders && (pipe(order_ends) != 0 ||
                        socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fork_ends) != 0)) {
        error = std::string("cannot make a pipe to a game process: ") + std::strerror(errno);
        // The fork channel is not in this list: it is made last, so when this branch runs it does
        // not exist.
        for (const int fd : {pipe_ends[0], pipe_ends[1], order_ends[0], order_ends[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        munmap(page, sizeof(GameWatch));
        return false;
    }
    if (with_orders) {
        // Its checkpoints are forked through a process that ends at once:
        // they come to this one, which reaps them.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    // Room for a few batches of frames: a child waits on a full pipe only
    // when its parent holds it back, not whenever the parent is late to run.
    fcntl(pipe_ends[1], F_SETPIPE_SZ, pipe_bytes);
    // Built before the fork, so that neither process can see the counters unset.
    auto* watch = new (page) GameWatch;
    std::fflush(nullptr); // nothing buffered is written twice
    // Taken before the fork: if the parent died early, getppid() in the child would name another
    // process.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start a game process: ") + std::strerror(errno);
        for (const int fd : {pipe_ends[0], pipe_ends[1], order_ends[0], order_ends[1], fork_ends[0],
                             fork_ends[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        munmap(page, sizeof(GameWatch));
        return false;
    }
    if (pid == 0) {
        close(pipe_ends[0]);
        // While the child held a writing end of its own orders' pipe, reading from it would never
        // end, even with the parent gone.
        if (order_ends[1] >= 0) {
            close(order_ends[1]);
        }
        if (with_orders) {
            // Must come before the body opens anything of its own, as it closes whatever is not
            // listed.
            close_other_files({pipe_ends[1], order_ends[0], fork_ends[1]});
            game_fork_note_self(pipe_ends[1], order_ends[0], fork_ends[1], parent);
        }
        current_game_watch = watch;
        const int status = body(pipe_ends[1], order_ends[0]);
        // _exit skips the exit handlers and static destructors inherited from the tool, and with
        // them the flushing, which is therefore done by hand.
        std::fflush(nullptr);
        _exit(status);
    }
    // If the parent kept this end, its reads would never report the pipe closed, and the child
    // would never be reaped.
    close(pipe_ends[1]);
    if (order_ends[0] >= 0) {
        close(order_ends[0]);
        close(fork_ends[1]);
    }
    process.pid = pid;
    process.from_child = pipe_ends[0];
    process.to_child = order_ends[1];
    process.forks = fork_ends[0];
    process.watch = watch;
    return true;
}

} // namespace

bool game_process_start(GameProcess& process, const std::function<int(int to_parent)>& body,
                        std::string& error) {
    return start(
        process, false, [&body](int to_parent, int) { return body(to_parent); }, error);
}

bool game_process_start_with_orders(GameProcess& process,
                                    const std::function<int(int to_parent, int from_parent)>& body,
                                    std::string& error) {
    return start(process, true, body, error);
}

namespace {

using Waiting = GameProcessWatching;

// The stop signal passed on, the watchdog's, and the kills when either is
// not heeded in time.
void watch_over(Waiting& w, Clock::time_point now, const char* stop, std::uint32_t watchdog_ms) {
    const pid_t pid = w.process->pid;
    if (stop != nullptr && !w.stop_sent) {
        // A stop other than SIGINT is passed on as SIGTERM.
        kill(pid, std::strcmp(stop, "SIGINT") == 0 ? SIGINT : SIGTERM);
        w.stop_sent = true;
        w.stop_sent_at = now;
        w.end.stopped = true;
    } else if (w.stop_sent && now - w.stop_sent_at > stop_grace) {
        kill(pid, SIGKILL);
    }
    const GameWatch& watch = *w.process->watch;
    const std::uint64_t turns = watch.turns.load(std::memory_order_relaxed);
    // A new turn, or no turn running, restarts the clock. seen_turns starts at the largest value,
    // so the first pass restarts it too.
    if (turns != w.seen_turns || watch.in_script.load() == 0) {
        w.seen_turns = turns;
        // With watchdog_ms at 2000, a script seen in turn 41 at 0 ms and still in it after 2000 ms
        // gets the watchdog signal; if nothing changes, SIGKILL follows more than 1000 ms later. A
        // watchdog_ms of 0 turns this off.
        w.turn_seen_at = now;
    } else if (!w.watchdog_sent && watchdog_ms != 0 &&
               now - w.turn_seen_at > milliseconds(watchdog_ms)) {
        kill(pid, watchdog_signal());
        w.end.hung = true;
        w.watchdog_sent = true;
        w.watchdog_sent_at = now;
    } else if (w.watchdog_sent && now - w.watchdog_sent_at > watchdog_grace) {
        kill(pid, SIGKILL);
    }
}

// Needs a child already reaped, with its status in w.status. It takes over closing and unmapping,
// so callers must not do either.
void finish(Waiting& w) {
    GameProcess& process = *w.process;
    close(process.from_child);
    if (process.to_child >= 0) {
        close(process.to_child);
    }
    if (process.forks >= 0) {
        close(process.forks);
    }
    // The page outlives the child, so these are there even after a crash, but they must be read
    // before the unmapping.
    w.end.frame = process.watch->frame.load();
    w.end.game_ms = process.watch->game_ms.load();
    munmap(process.watch, sizeof(GameWatch));
    process = {};
    if (WIFEXITED(w.status)) {
        w.end.exit_status = WEXITSTATUS(w.status);
    } else if (WIFSIGNALED(w.status)) {
        w.end.signal = WTERMSIG(w.status);
        w.end.signal_text = strsignal(w.end.signal);
    }
}

} // namespace

std::vector<GameProcessEnd> game_processes_wait(std::span<GameProcess> processes,
                                                std::uint32_t watchdog_ms,
                                                const std::function<const char*()>& stop_requested,
                                                const GameProcessReader& reader) {
    // Sized once and never grown: `polled` keeps pointers into it, and the reader's index is
    // worked out from them.
    std::vector<Waiting> waiting(processes.size());
    for (std::size_t i = 0; i < processes.size(); ++i) {
        waiting[i].process = &processes[i];
    }
    std::vector<pollfd> fds;
    std::vector<Waiting*> polled;
    for (std::size_t left = waiting.size(); left > 0;) {
        fds.clear();
        polled.clear();
        bool reaping = false;
        bool held = false;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            Waiting& w = waiting[i];
            if (w.done) {
                continue;
            }
            // A held process is left out of the poll, so its pipe fills up and its next write
            // blocks until the reader lets go.
            if (w.open && reader.holds && reader.holds(i)) {
                held = true;
            } else if (w.open) {
                fds.push_back({w.process->from_child, POLLIN, 0});
                // Stays in step with fds: entry i of both is the same process.
                polled.push_back(&w);
            } else if (waitpid(w.process->pid, &w.status, WNOHANG) == w.process->pid) {
                // The pipe closes as the process exits: it is reaped in a moment.
                w.done = true;
                finish(w);
                --left;
            } else {
                // The pipe has closed but the process has not ended yet. It is still watched
                // below, so one that lingers in a script can be killed.
                reaping = true;
            }
        }
        if (!fds.empty()) {
            // While one is being reaped, poll does not wait; the short sleep further down sets the
            // pace instead.
            if (poll(fds.data(), fds.size(), reaping ? 0 : poll_ms) > 0) {
                for (std::size_t i = 0; i < fds.size(); ++i) {
                    if (fds[i].revents != 0) {
                        Waiting& w = *polled[i];
                        read_available(fds[i].fd, w.end.received, w.open);
                        if (reader.take) {
                            reader.take(static_cast<std::size_t>(&w - waiting.data()),
                                        w.end.received, w.open);
                        }
                    }
                }
            }
        }
        // Keeps the loop from spinning when poll did not wait, or was not called because every
        // process still open is held.
        if (reaping || (fds.empty() && held)) {
            usleep(reap_poll_us);
        }
        const Clock::time_point now = Clock::now();
        // Asked once per round, so all the processes get the same answer and the same time.
        const char* stop = stop_requested ? stop_requested() : nullptr;
        for (Waiting& w : waiting) {
            if (!w.done) {
                watch_over(w, now, stop, watchdog_ms);
            }
        }
    }
    std::vector<GameProcessEnd> ends;
    for (Waiting& w : waiting) {
        ends.push_back(std::move(w.end));
    }
    return ends;
}

bool game_process_pass(GameProcessWatching& w, int wait_ms, std::uint32_t watchdog_ms,
                       const char* stop) {
    if (w.done) {
        return true;
    }
    if (w.open) {
        pollfd fd{w.process->from_child, POLLIN, 0};
        if (poll(&fd, 1, wait_ms) > 0) {
            read_available(fd.fd, w.end.received, w.open);
        }
    }
    // Not an else: when the read above finds the end, the reaping is tried in the same pass.
    if (!w.open) {
        // The pipe closes as the process exits: it is reaped in a moment.
        if (waitpid(w.process->pid, &w.status, WNOHANG) == w.process->pid) {
            w.done = true;
            finish(w);
            return true;
        }
        usleep(reap_poll_us);
    }
    watch_over(w, Clock::now(), stop, watchdog_ms);
    return false;
}

void game_processes_pass(std::span<GameProcessWatching* const> watchings, int wait_ms,
                         std::uint32_t watchdog_ms) {
    std::vector<pollfd> fds;
    for (GameProcessWatching* w : watchings) {
        if (!w->done && w->open) {
            fds.push_back({w->process->from_child, POLLIN, 0});
        }
    }
    if (fds.size() < watchings.size()) {
        wait_ms = 0; // one is being reaped
    }
    if (!fds.empty()) {
        poll(fds.data(), fds.size(), wait_ms);
    }
    for (GameProcessWatching* w : watchings) {
        // Waits 0 ms, since the shared poll has done the waiting. Those already done return at
        // once.
        game_process_pass(*w, 0, watchdog_ms, nullptr);
    }
}

void game_process_kill(GameProcessWatching& w) {
    if (w.done || w.process == nullptr || w.process->pid < 0) {
        return;
    }
    // A process that had already exited keeps its own status, which the wait below still collects.
    kill(w.process->pid, SIGKILL);
    while (waitpid(w.process->pid, &w.status, 0) < 0 && errno == EINTR) {
    }
    w.done = true;
    finish(w);
}

void game_processes_kill(std::span<GameProcessWatching* const> watchings) {
    for (GameProcessWatching* w : watchings) {
        if (!w->done && w->process != nullptr && w->process->pid >= 0) {
            kill(w->process->pid, SIGKILL);
        }
    }
    for (GameProcessWatching* w : watchings) {
        // Sends a second SIGKILL, which changes nothing for a process already dying, then waits
        // for it and finishes it.
        game_process_kill(*w);
    }
}

// Tries what is already pending before reading, so several messages that came in one read are
// handed out one per call without blocking.
bool game_process_read_message(int fd, std::string& pending, std::uint8_t& kind,
                               std::string& payload) {
    for (;;) {
        std::string_view view = pending;
        std::string_view found;
        if (game_process_next_message(view, kind, found)) {
            // `found` points into pending, so it must be copied before the erase moves those
            // bytes.
            payload.assign(found);
            // `view` now holds only what follows the message: with 300 bytes pending and 200 left
            // in it, the first 100 are erased.
            pending.erase(0, pending.size() - view.size());
            return true;
        }
        char buffer[65536];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Half a message left when the writer goes is not reported; it stays in pending.
        if (got <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
    }
}

GameProcessEnd game_process_wait(GameProcess& process, std::uint32_t watchdog_ms,
                                 const std::function<const char*()>& stop_requested) {
    return std::move(game_processes_wait({&process, 1}, watchdog_ms, stop_requested).front());
}

// A full pipe makes write block or take only part, so the loop goes on from `sent`. Empty bytes
// succeed without a write.
bool game_process_write(int to_parent, std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote = write(to_parent, bytes.data() + sent, bytes.size() - sent);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Callers must not send on one pipe from two threads at once: a long message can take several
// writes, and another's bytes could land between them.
bool game_process_send(int to_parent, std::uint8_t kind, std::string_view payload) {
    std::string message;
    game_message(message, kind, payload);
    return game_process_write(to_parent, message);
}
