/*
 * Does the file work with plain POSIX calls, keeping the first error number met and handing it
 * back as text or as a number. write_new_file touches the target name only in its final rename, so
 * a failure before that leaves the old file whole.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool can_write_in(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

std::string write_new_file(const std::string& path, const std::string& bytes) {
    const std::string scratch = path + new_file_scratch_suffix;
    const int fd =
        open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::strerror(errno);
    }
    int error = 0;
    // Resumes after a short write: if 6 of 10 bytes are taken, the next call starts at offset 6
    // with 4 left.
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing in has found the disk full.
        error = n < 0 ? errno : n == 0 ? ENOSPC : 0;
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // A disk that fills while the system writes its cache out says so only here.
    if (error == 0 && fsync(fd) != 0) {
        error = errno;
    }
    // Closes even after an error, but keeps the earlier one.
    if (close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && rename(scratch.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(scratch.c_str());
        return std::strerror(error);
    }
    return {};
}

int open_run_file(const std::string& path, bool append, int& error) {
    if (!append && unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = errno;
        return -1;
    }
    // Non-blocking: a pipe put at the name is refused, not waited on.
    const int flags =
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_EXCL);
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        // status starts zeroed, so a failed fstat gives EINVAL like any non-regular file; EMLINK
        // is left for a wrong link count.
        error = S_ISREG(status.st_mode) ? EMLINK : EINVAL;
        close(fd);
        return -1;
    }
    // The flag was wanted only for the open; later writes should block normally.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int cut_open_file(int fd, std::uint64_t size) {
    const auto at = static_cast<off_t>(size);
    // ftruncate leaves the offset alone: after a cut from 100 to 40 bytes, a non-appending write
    // at 100 would leave 60 zero bytes between.
    if (ftruncate(fd, at) != 0 || lseek(fd, at, SEEK_SET) != at) {
        return errno;
    }
    return 0;
}
