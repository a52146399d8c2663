#include "core/event_log.h"

#include <cstdio>

namespace {

constexpr const char* log_file_name = "KORVAN.log";

// Set by the first successful truncating open; later writes append.
bool log_started = false;

// Stores each line feed as CR LF whatever the platform, so the file reads the
// same byte for byte on every build.
void write_text(std::FILE* file, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') {
            std::fputc('\r', file);
        }
        std::fputc(*c, file);
    }
}

} // namespace

void write_log(const char* text) {
    const bool truncate = !log_started;
    std::FILE* file = std::fopen(log_file_name, truncate ? "wb" : "ab");
    if (file == nullptr) {
        // A failed first open leaves log_started false, so the next text tries
        // to start the file afresh; a failed append just loses this text.
        return;
    }
    log_started = true;
    write_text(file, text);
    std::fclose(file);
}
