// std::signal serves both hosts: the Windows C runtime raises SIGINT on
// Ctrl+C and SIGTERM on a raise() of its own.
#include "platform/stop_signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t caught = 0;

void on_stop_signal(int signal) {
    caught = signal;
    // The next one is not caught: a run that does not stop can still be ended.
    std::signal(signal, SIG_DFL);
}

} // namespace

void catch_stop_signals() {
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
}

const char* stop_signal_name() {
    switch (caught) {
    case 0:
        return nullptr;
    case SIGINT:
        return "SIGINT";
    default:
        return "SIGTERM";
    }
}

int stop_signal_exit_status() { return 128 + static_cast<int>(caught); }
