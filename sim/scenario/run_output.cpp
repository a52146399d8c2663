/*
 * Carries a run's text to its files and remembers the first write that fails, so the run can go on
 * and be judged at its end. TeeBuffer and TraceFile hold their error numbers instead of stopping,
 * and StreamedFile owns the open file beneath them. unwritten_file gathers those errors once the
 * run is over. errno is zeroed before each checked write, because a value left by an earlier call
 * would otherwise be reported as this one's.
 */
#include "scenario/run_output.h"

#include "game/plugin_facts.h"
#include "platform/files.h"
#include "platform/write_signals.h"
#include "scenario/words.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The error of a failed write, as the system left it; EIO when it left none.
int failed_write_error() { return errno != 0 ? errno : EIO; }

} // namespace

// The buffer sets up no put area, so a single character arrives here and goes on through xsputn.
// An eof argument carries no character and is answered with success.
int TeeBuffer::overflow(int c) {
    if (c == traits_type::eof()) {
        return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
}

// Reports the full count even when a side fails: a short count would set the timeline's badbit and
// silence the other side too.
std::streamsize TeeBuffer::xsputn(const char* text, std::streamsize count) {
    if (shown_ != nullptr && shown_->sputn(text, count) != count) {
        shown_ = nullptr;
    }
    if (file_ != nullptr && file_error_ == 0) {
        errno = 0;
        if (file_->sputn(text, count) != count) {
            file_error_ = failed_write_error();
        }
    }
    return count;
}

int TeeBuffer::sync() {
    if (shown_ != nullptr && shown_->pubsync() != 0) {
        shown_ = nullptr;
    }
    if (file_ != nullptr && file_error_ == 0) {
        errno = 0;
        if (file_->pubsync() != 0) {
            file_error_ = failed_write_error();
        }
    }
    return 0;
}

int StreamedFile::open(const fs::path& path, std::ios::openmode mode) {
    const bool append = (mode & std::ios::app) != 0;
    int error = 0;
    const int fd = open_run_file(path.string(), append, error);
    if (fd < 0) {
        return error;
    }
    // The buffer owns the descriptor from here and closes it.
    buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(
        fd, std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!buffer->is_open()) {
        buffer.reset();
        return EMFILE;
    }
    stream.rdbuf(buffer.get());
    return 0;
}

int StreamedFile::cut_to(std::uint64_t size) {
    if (!buffer) {
        return EBADF;
    }
    errno = 0;
    // An earlier failure is cleared so that the flush is really tried. Flushing comes before the
    // cut, or buffered bytes would land after it.
    stream.clear();
    stream.flush();
    if (!stream) {
        return failed_write_error();
    }
    return cut_open_file(buffer->fd(), size);
}

int StreamedFile::close() {
    if (!buffer) {
        return 0;
    }
    errno = 0;
    stream.flush();
    int error = stream ? 0 : failed_write_error();
    errno = 0;
    if (buffer->close() == nullptr && error == 0) {
        error = failed_write_error();
    }
    // The stream lets go of the buffer before it is destroyed. A second close finds no buffer and
    // returns 0.
    stream.rdbuf(nullptr);
    buffer.reset();
    return error;
}

void TraceFile::open(const fs::path& path, std::uint64_t limit_bytes) {
    limit = limit_bytes;
    if (limit > 0) {
        error = file.open(path);
    }
}

void TraceFile::write(const std::string& line) {
    if (!file.is_open() || cut || error != 0) {
        return;
    }
    errno = 0;
    std::ostream& out = file.stream;
    // The 1 is the line feed. With a limit of 100 and 90 written, a line of 9 characters still
    // fits (100) and one of 10 cuts the trace (101). The closing line itself is not counted.
    if (written + line.size() + 1 > limit) {
        out << "... trace cut here: it reached its limit of " << (limit >> 20)
            << " MiB (--trace-limit)\n";
        cut = true;
    } else {
        out << line << '\n';
        written += line.size() + 1;
    }
    if (!out) {
        error = failed_write_error();
    }
}

bool TraceFile::close() {
    const int closing = file.close();
    if (error == 0) {
        error = closing;
    }
    return error == 0;
}

std::string write_error_text(int error) { return std::strerror(error); }

std::string format_duration(std::uint32_t ms) {
    std::string text;
    if (ms >= 60000) {
        text = std::to_string(ms / 60000) + "m";
        ms %= 60000;
        if (ms == 0) {
            return text;
        }
    }
    if (ms < 1000 && text.empty()) {
        return std::to_string(ms) + "ms";
    }
    text += std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 keeps the leading zeros: 1050 ms gives "1050", then "050", then "05", so
        // "1.05s". After whole minutes a rest below a second is still told in seconds: 60250 ms is
        // "1m0.25s".
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') {
            fraction.pop_back();
        }
        text += "." + fraction;
    }
    return text + "s";
}

std::string unwritten_file(const fs::path& out_dir, TraceFile& trace_file, const TeeBuffer& tee) {
    const auto failed = [&](const char* name, int error) {
        return shown_path((out_dir / name).string()) + ": " + write_error_text(error);
    };
    if (!trace_file.close()) {
        return failed("trace.txt", trace_file.error);
    }
    if (tee.file_error() != 0) {
        return failed("timeline.txt", tee.file_error());
    }
    if (file_size_limit_reached()) {
        return failed(log_file_name, EFBIG);
    }
    if (disk_full(out_dir.string())) {
        return failed(log_file_name, ENOSPC);
    }
    return {};
}
