#include "platform/game_process.h"

#include "platform/fault_report.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern GameWatch* current_game_watch;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a stopped or stuck game process has before it is killed.
constexpr milliseconds stop_grace{500};
constexpr milliseconds watchdog_grace{1000};
constexpr int poll_ms = 50;
constexpr useconds_t reap_poll_us = 500;

void read_available(int fd, std::string& into, bool& open) {
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
    }
}

} // namespace

bool game_process_start(GameProcess& process, const std::function<int(int to_parent)>& body,
                        std::string& error) {
    void* page =
        mmap(nullptr, sizeof(GameWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        error = std::string("cannot share memory with a game process: ") + std::strerror(errno);
        return false;
    }
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        error = std::string("cannot make a pipe to a game process: ") + std::strerror(errno);
        munmap(page, sizeof(GameWatch));
        return false;
    }
    auto* watch = new (page) GameWatch;
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start a game process: ") + std::strerror(errno);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        munmap(page, sizeof(GameWatch));
        return false;
    }
    if (pid == 0) {
        close(pipe_ends[0]);
        current_game_watch = watch;
        const int status = body(pipe_ends[1]);
        std::fflush(nullptr);
        _exit(status);
    }
    close(pipe_ends[1]);
    process.pid = pid;
    process.from_child = pipe_ends[0];
    process.watch = watch;
    return true;
}

GameProcessEnd game_process_wait(GameProcess& process, std::uint32_t watchdog_ms,
                                 const std::function<const char*()>& stop_requested) {
    GameProcessEnd end;
    bool open = true;
    bool stop_sent = false;
    Clock::time_point stop_sent_at;
    bool watchdog_sent = false;
    Clock::time_point watchdog_sent_at;
    std::uint64_t seen_turns = ~std::uint64_t{0};
    Clock::time_point turn_seen_at = Clock::now();
    int status = 0;
    for (;;) {
        if (open) {
            pollfd fd{process.from_child, POLLIN, 0};
            if (poll(&fd, 1, poll_ms) > 0) {
                read_available(process.from_child, end.received, open);
                continue;
            }
        } else {
            // The pipe closes as the process exits: it is reaped in a moment.
            const pid_t done = waitpid(process.pid, &status, WNOHANG);
            if (done == process.pid) {
                break;
            }
            usleep(reap_poll_us);
        }
        const Clock::time_point now = Clock::now();
        const char* stop = stop_requested ? stop_requested() : nullptr;
        if (stop != nullptr && !stop_sent) {
            kill(process.pid, std::strcmp(stop, "SIGINT") == 0 ? SIGINT : SIGTERM);
            stop_sent = true;
            stop_sent_at = now;
            end.stopped = true;
        } else if (stop_sent && now - stop_sent_at > stop_grace) {
            kill(process.pid, SIGKILL);
        }
        const std::uint64_t turns = process.watch->turns.load(std::memory_order_relaxed);
        if (turns != seen_turns || process.watch->in_script.load() == 0) {
            seen_turns = turns;
            turn_seen_at = now;
        } else if (!watchdog_sent && watchdog_ms != 0 &&
                   now - turn_seen_at > milliseconds(watchdog_ms)) {
            kill(process.pid, watchdog_signal());
            end.hung = true;
            watchdog_sent = true;
            watchdog_sent_at = now;
        } else if (watchdog_sent && now - watchdog_sent_at > watchdog_grace) {
            kill(process.pid, SIGKILL);
        }
    }
    close(process.from_child);
    end.frame = process.watch->frame.load();
    end.game_ms = process.watch->game_ms.load();
    munmap(process.watch, sizeof(GameWatch));
    process = {};
    if (WIFEXITED(status)) {
        end.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
        end.signal_text = strsignal(end.signal);
    }
    return end;
}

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

bool game_process_send(int to_parent, std::uint8_t kind, std::string_view payload) {
    std::string message;
    game_message(message, kind, payload);
    return game_process_write(to_parent, message);
}
