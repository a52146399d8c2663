#include "platform/write_signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t size_limit_reached = 0;

// The write that went past the limit returns EFBIG once this returns.
void on_size_limit(int) { size_limit_reached = 1; }

} // namespace

void catch_write_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, on_size_limit);
}

bool file_size_limit_reached() {
    const bool reached = size_limit_reached != 0;
    size_limit_reached = 0;
    return reached;
}
