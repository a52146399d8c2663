// flock: tied to the open file, not to the process's other descriptors of
// it, so reading and rewriting the locked file keeps the lock.
#include "platform/file_lock.h"

#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

LockResult lock_file(const std::string& path, bool create, FileLock& lock, std::string& error) {
    unlock_file(lock);
    // Close-on-exec: a converter started during the run must not inherit it.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_RDWR | O_CREAT : O_RDONLY);
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return LockResult::failed;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        error = "not a plain file";
        return LockResult::failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int failure = errno;
        close(fd);
        if (failure == EWOULDBLOCK) {
            return LockResult::held_elsewhere;
        }
        error = std::strerror(failure);
        return LockResult::failed;
    }
    // A file replaced by renaming another over it after it was opened here:
    // the lock won guards nothing, and whoever replaced it holds the new one.
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0 || named.st_ino != status.st_ino ||
        named.st_dev != status.st_dev) {
        close(fd);
        return LockResult::held_elsewhere;
    }
    lock.handle = fd;
    return LockResult::locked;
}

LockResult replace_locked_file(const std::string& path, const std::string& bytes, FileLock& lock,
                               std::string& error) {
    // The old file's lock is held until the new one is locked: whoever opens
    // either meanwhile finds it held.
    error = write_new_file(path, bytes);
    if (!error.empty()) {
        unlock_file(lock);
        return LockResult::failed;
    }
    FileLock fresh;
    const LockResult result = lock_file(path, false, fresh, error);
    unlock_file(lock);
    lock = fresh;
    return result;
}

void unlock_file(FileLock& lock) {
    if (lock.handle >= 0) {
        close(static_cast<int>(lock.handle)); // drops the flock with the last descriptor
        lock.handle = -1;
    }
}
