/*
 * Lets a running game be put to sleep as a checkpoint and played on from there many times. The
 * game forks itself through a short-lived process and sends its parent one message holding the
 * sleeper's pid and a socket to it. The parent takes that message, then for each restore sends the
 * sleeper four new descriptors and reads back the pid of a fresh copy. The copy puts them at the
 * descriptor numbers the game already used and returns into the game's loop. game_fork_note_self
 * must have run first, and the parent must adopt orphans, as both double forks count on it.
 */
#include "platform/game_fork.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern GameWatch* current_game_watch;

namespace {

// What a game process that takes orders knows of itself.
struct GameSelf {
    // All are -1 until game_fork_note_self runs; forks below 0 makes game_fork_checkpoint refuse.
    int to_parent = -1;
    int from_parent = -1;
    int forks = -1; // where its checkpoints go to the parent
    // A new checkpoint compares this with getppid() to learn whether the right process has adopted
    // it.
    pid_t parent = -1;
};
// Forks inherit these numbers, and a restored copy keeps them: only what lies behind each
// descriptor changes.
GameSelf self;

// What a restore hands the copy: its reports' pipe, its orders' pipe, its
// watch page and its own fork channel.
constexpr int restore_fds = 4;
constexpr int pipe_bytes = 1 << 20;

// Sends descriptors with a number (a process id, or 0).
bool send_fds(int channel, const int* fds, int count, std::int32_t number = 0) {
    // The number goes even when it means nothing: a message without data would read as 0 bytes,
    // which receive_fds takes for a closed channel.
    iovec io{&number, sizeof number};
    // Room for restore_fds descriptors, so count must not exceed 4.
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int) * restore_fds)] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = room;
    // The room counts the padding and cmsg_len below does not: for one descriptor on 64-bit Linux,
    // 24 bytes against 20.
    message.msg_controllen = CMSG_SPACE(sizeof(int) * static_cast<unsigned>(count));
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * static_cast<unsigned>(count));
    std::memcpy(CMSG_DATA(header), fds, sizeof(int) * static_cast<unsigned>(count));
    ssize_t sent;
    // With MSG_NOSIGNAL a receiver that has gone gives an error here instead of a SIGPIPE that
    // would end the process.
    while ((sent = sendmsg(channel, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return sent == sizeof number;
}

// The descriptors of one message and its number: how many came (fds beyond
// count are closed), 0 when the message had none, -1 once the channel has
// closed.
int receive_fds(int channel, int* fds, int count, std::int32_t* number = nullptr) {
    std::int32_t got_number = 0;
    iovec io{&got_number, sizeof got_number};
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int) * restore_fds)] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    ssize_t got;
    while ((got = recvmsg(channel, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (got <= 0) {
        return -1;
    }
    if (number != nullptr) {
        *number = got == sizeof got_number ? got_number : -1;
    }
    int taken = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
            continue;
        }
        // The header's length tells the count: with four descriptors, 16 bytes of data divided by
        // 4 gives 4.
        const auto n = static_cast<int>((header->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        for (int i = 0; i < n; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + sizeof(int) * static_cast<unsigned>(i), sizeof fd);
            if (taken < count) {
                fds[taken++] = fd;
            } else {
                close(fd);
            }
        }
    }
    return taken;
}

bool write_pid(int fd, pid_t pid) {
    const auto value = static_cast<std::int32_t>(pid);
    ssize_t wrote;
    while ((wrote = send(fd, &value, sizeof value, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return wrote == sizeof value;
}

// Gives -1 for a closed channel, an error or a short read, the same value a failed fork sends.
pid_t read_pid(int fd) {
    std::int32_t value = -1;
    ssize_t got;
    while ((got = read(fd, &value, sizeof value)) < 0 && errno == EINTR) {
    }
    return got == sizeof value ? static_cast<pid_t>(value) : -1;
}

// Blocks until pid has ended. When pid is not a child of this process, waitpid fails with ECHILD
// and the loop ends at once.
void reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// A restored copy writes on at the ends of the files the game had open,
// which the parent has cut back to their lengths at the checkpoint's frame.
void write_at_file_ends() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return;
    }
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        struct stat status {};
        // atoi gives 0 for "." and "..", so without the dot test they would be taken for
        // descriptor 0.
        if (entry->d_name[0] == '.' || fd == own || fstat(fd, &status) != 0 ||
            !S_ISREG(status.st_mode) || (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
            continue;
        }
        // Forked processes share file offsets, so the game may have moved this one on since the
        // checkpoint. Writing there, past the cut end, would leave a gap of zeros.
        lseek(fd, 0, SEEK_END);
    }
    closedir(dir);
}

// The copy's new pipes and page, put where the game had its own.
void become_restored(const int* fds) {
    dup2(fds[0], self.to_parent);
    dup2(fds[1], self.from_parent);
    dup2(fds[3], self.forks);
    if (current_game_watch != nullptr) {
        // MAP_FIXED swaps the page at the same address, so pointers to the watch stay good.
        // Without it the copy would go on writing to the page of the game it was forked from.
        mmap(current_game_watch, sizeof(GameWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED,
             fds[2], 0);
    }
    for (int i = 0; i < restore_fds; ++i) {
        close(fds[i]);
    }
    write_at_file_ends();
}

// The checkpoint, asleep: each restore order makes a copy of it, through a
// process in between that ends at once, so that the copy is the parent's
// child. Ends when the channel closes; returns only in a copy.
void sleep_as_checkpoint(int channel) {
    for (;;) {
        int fds[restore_fds];
        const int got = receive_fds(channel, fds, restore_fds);
        if (got < 0) {
            _exit(0);
        }
        if (got != restore_fds) {
            for (int i = 0; i < got; ++i) {
                close(fds[i]);
            }
            continue;
        }
        int told[2];
        pid_t copy = -1;
        if (pipe2(told, O_CLOEXEC) == 0) {
            const pid_t middle = fork();
            if (middle == 0) {
                const pid_t restored = fork();
                if (restored == 0) {
                    close(told[0]);
                    close(told[1]);
                    // If the copy kept this end, the parent would not see the channel close when
                    // the checkpoint dies.
                    close(channel);
                    become_restored(fds);
                    return; // into the game's loop
                }
                _exit(write(told[1], &restored, sizeof restored) == sizeof restored ? 0 : 1);
            }
            // With this end closed, the read below returns 0 instead of waiting forever when the
            // process in between dies without writing.
            close(told[1]);
            if (middle > 0 && read(told[0], &copy, sizeof copy) != sizeof copy) {
                copy = -1;
            }
            close(told[0]);
            if (middle > 0) {
                reap(middle);
            }
        }
        // The checkpoint must let go of these: holding the reports' writing end, it would keep the
        // parent from ever seeing that pipe close when the copy exits. If no copy was made, -1
        // still goes back, so the parent is not left waiting.
        for (int i = 0; i < restore_fds; ++i) {
            close(fds[i]);
        }
        // Told once the one in between is gone: the copy is the parent's by then.
        if (!write_pid(channel, copy)) {
            _exit(0);
        }
    }
}

} // namespace

void game_fork_note_self(int to_parent, int from_parent, int forks, int parent_pid) {
    self = {to_parent, from_parent, forks, parent_pid};
}

// Returns more than once: `game` in the process that called it, and `restored` in each copy made
// later, which goes on from this same point.
GameFork game_fork_checkpoint() {
    if (self.forks < 0) {
        return GameFork::failed;
    }
    int ends[2];
    int told[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return GameFork::failed;
    }
    if (pipe2(told, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        return GameFork::failed;
    }
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t middle = fork();
    if (middle == 0) {
        const pid_t in_between = getpid();
        const pid_t checkpoint = fork();
        if (checkpoint != 0) {
            _exit(write(told[1], &checkpoint, sizeof checkpoint) == sizeof checkpoint ? 0 : 1);
        }
        // The checkpoint. Its game's descriptors stay taken (by /dev/null),
        // so that a restore's arrive elsewhere and can be put in their place.
        close(ends[0]);
        close(told[0]);
        close(told[1]);
        const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        for (const int fd : {self.to_parent, self.from_parent, self.forks}) {
            dup2(null_fd, fd);
        }
        close(null_fd);
        // The parent's pid changes when the process in between ends and the checkpoint is adopted.
        while (getppid() == in_between) {
            usleep(50);
        }
        // The death signal covers only a parent that dies after prctl, so the parent is checked
        // again afterwards: one that died just before would otherwise leave the checkpoint asleep
        // with nobody to end it.
        if (getppid() != self.parent || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 ||
            getppid() != self.parent) {
            _exit(0);
        }
        sleep_as_checkpoint(ends[1]);
        return GameFork::restored;
    }
    close(ends[1]);
    close(told[1]);
    pid_t checkpoint = -1;
    if (middle > 0) {
        if (read(told[0], &checkpoint, sizeof checkpoint) != sizeof checkpoint) {
            checkpoint = -1;
        }
        // Once the one in between is gone, the checkpoint is the parent's child.
        reap(middle);
    }
    close(told[0]);
    const bool handed = checkpoint > 0 && send_fds(self.forks, &ends[0], 1, checkpoint);
    // A message on its way keeps its own hold on the descriptor. If sending failed, this closes
    // the last one and the checkpoint exits by itself.
    close(ends[0]);
    return handed ? GameFork::game : GameFork::failed;
}

// Waits for the game's message. The checkpoint passed in is overwritten, so one still held there
// has to be dropped first.
bool game_checkpoint_take(GameProcess& game, GameCheckpoint& checkpoint) {
    int channel = -1;
    std::int32_t pid = -1;
    if (game.forks < 0 || receive_fds(game.forks, &channel, 1, &pid) != 1) {
        return false;
    }
    if (pid <= 0) {
        close(channel);
        return false;
    }
    checkpoint = {pid, channel};
    return true;
}

bool game_checkpoint_restore(const GameCheckpoint& checkpoint, GameProcess& process,
                             std::string& error) {
    // Reads errno, so it must run before close_all, whose calls may change it.
    const auto fail = [&error](const char* what) {
        error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    int reports[2] = {-1, -1};
    int orders[2] = {-1, -1};
    int forks[2] = {-1, -1};
    // The checkpoint was forked before this page existed and cannot inherit it; a memory file has
    // a descriptor that can be sent.
    const int page_fd = memfd_create("varnel-game-watch", MFD_CLOEXEC);
    const auto close_all = [&] {
        for (const int fd :
             {reports[0], reports[1], orders[0], orders[1], forks[0], forks[1], page_fd}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    };
    if (page_fd < 0 || ftruncate(page_fd, sizeof(GameWatch)) != 0 ||
        pipe2(reports, O_CLOEXEC) != 0 || pipe2(orders, O_CLOEXEC) != 0 ||
        socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, forks) != 0) {
        fail("cannot make the pipes to a restored game process");
        close_all();
        return false;
    }
    void* page = mmap(nullptr, sizeof(GameWatch), PROT_READ | PROT_WRITE, MAP_SHARED, page_fd, 0);
    if (page == MAP_FAILED) {
        fail("cannot share memory with a restored game process");
        close_all();
        return false;
    }
    fcntl(reports[1], F_SETPIPE_SZ, pipe_bytes);
    const int given[restore_fds] = {reports[1], orders[0], page_fd, forks[1]};
    const pid_t pid =
        send_fds(checkpoint.channel, given, restore_fds) ? read_pid(checkpoint.channel) : -1;
    if (pid <= 0) {
        errno = pid == 0 ? EAGAIN : errno;
        error = "the checkpoint did not restore";
        munmap(page, sizeof(GameWatch));
        close_all();
        return false;
    }
    // The copy's ends are closed here so that `reports` ends when the copy exits. The mapped page
    // outlives its descriptor.
    close(reports[1]);
    close(orders[0]);
    close(forks[1]);
    close(page_fd);
    process.pid = pid;
    process.from_child = reports[0];
    process.to_child = orders[1];
    process.forks = forks[0];
    process.watch = new (page) GameWatch;
    return true;
}

// Copies already restored play on: they are the parent's children, not the checkpoint's.
void game_checkpoint_drop(GameCheckpoint& checkpoint) {
    if (checkpoint.pid > 0) {
        kill(checkpoint.pid, SIGKILL);
        reap(checkpoint.pid);
    }
    if (checkpoint.channel >= 0) {
        close(checkpoint.channel);
    }
    checkpoint = {};
}

ProcessMemory process_memory(int pid) {
    ProcessMemory memory;
    const std::string path = "/proc/" + std::to_string(pid) + "/smaps_rollup";
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return memory;
    }
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kb = 0;
        // "Pss: 2048 kB" gives 2097152 bytes. A line such as "Pss_Anon:" does not match, as the
        // colon must follow at once.
        if (std::sscanf(line, "Pss: %llu kB", &kb) == 1) {
            memory.pss_bytes = kb * 1024;
        } else if (std::sscanf(line, "Private_Dirty: %llu kB", &kb) == 1) {
            memory.private_dirty_bytes = kb * 1024;
        }
    }
    std::fclose(file);
    return memory;
}

// Brings the file to the length of bytes without comparing what is already there, so it suits
// files that only grew or were cut. With 100 bytes wanted, a file of 150 is cut to 100, and one of
// 60 gets bytes 60 to 99 written.
bool put_file_back(const std::string& path, std::string_view bytes) {
    // No O_TRUNC, since the present length decides what to do. O_NONBLOCK keeps the open from
    // waiting on a named pipe, and O_NOFOLLOW refuses a symbolic link.
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    // A file with a second hard link is refused, as the change would show under its other name
    // too.
    bool put = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
    const auto size = static_cast<std::size_t>(put ? status.st_size : 0);
    if (put && size >= bytes.size()) {
        put = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
    }
    for (std::size_t at = size; put && at < bytes.size();) {
        const ssize_t wrote =
            pwrite(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
        // An interrupted write leaves `at` where it was and is tried again; other failures end the
        // loop with false.
        put = wrote > 0 || (wrote < 0 && errno == EINTR);
        at += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
    close(fd);
    return put;
}
