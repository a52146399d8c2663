#include "scenario/run_output.h"

#include <system_error>

namespace fs = std::filesystem;

int TeeBuffer::overflow(int c) {
    if (c == traits_type::eof()) {
        return traits_type::not_eof(c);
    }
    const auto ch = traits_type::to_char_type(c);
    for (std::streambuf* out : {first_, second_}) {
        if (out != nullptr) {
            out->sputc(ch);
        }
    }
    return c;
}

std::streamsize TeeBuffer::xsputn(const char* text, std::streamsize count) {
    for (std::streambuf* out : {first_, second_}) {
        if (out != nullptr) {
            out->sputn(text, count);
        }
    }
    return count;
}

int TeeBuffer::sync() {
    for (std::streambuf* out : {first_, second_}) {
        if (out != nullptr) {
            out->pubsync();
        }
    }
    return 0;
}

void TraceFile::open(const fs::path& path, std::uint64_t limit_bytes) {
    limit = limit_bytes;
    if (limit > 0) {
        file.open(path, std::ios::binary);
    }
}

void TraceFile::write(const std::string& line) {
    if (!file.is_open() || cut) {
        return;
    }
    if (written + line.size() + 1 > limit) {
        file << "... trace cut here: it reached its limit of " << (limit >> 20)
             << " MiB (--trace-limit)\n";
        cut = true;
        return;
    }
    file << line << '\n';
    written += line.size() + 1;
}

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
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') {
            fraction.pop_back();
        }
        text += "." + fraction;
    }
    return text + "s";
}
