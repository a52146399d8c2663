// Looked at with stat before it is opened, then opened without blocking and
// looked at again through the open file: a FIFO put in a plain file's place
// in between is still refused, and open itself never waits for a writer.
#include "platform/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool not_plain(const struct stat& status, InputFile& file) {
    if (S_ISDIR(status.st_mode)) {
        file.result = InputRead::folder;
    } else if (!S_ISREG(status.st_mode)) {
        file.result = InputRead::not_plain;
        file.kind = S_ISFIFO(status.st_mode)   ? "a named pipe"
                    : S_ISSOCK(status.st_mode) ? "a socket"
                                               : "a device";
    }
    return file.result == InputRead::folder || file.result == InputRead::not_plain;
}

InputFile failure(int error) {
    InputFile file;
    file.reason = std::strerror(error);
    return file;
}

} // namespace

InputFile read_input_file(const std::string& path, std::size_t max_bytes) {
    InputFile file;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return failure(errno);
    }
    if (not_plain(status, file)) {
        return file;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return failure(errno);
    }
    if (fstat(fd, &status) != 0 || not_plain(status, file)) {
        const int error = errno;
        close(fd);
        return file.result == InputRead::failed ? failure(error) : file;
    }
    file.text.resize(max_bytes + 1);
    std::size_t got = 0;
    while (got < file.text.size()) {
        const ssize_t n = read(fd, file.text.data() + got, file.text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            close(fd);
            return failure(error);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    file.result = got > max_bytes ? InputRead::too_large : InputRead::read;
    file.text.resize(got > max_bytes ? max_bytes : got);
    return file;
}
