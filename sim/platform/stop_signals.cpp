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

void on_every_stop_signal(int signal) {
    if (caught == 0) {
        caught = signal;
    }
    std::signal(signal, on_every_stop_signal);
}

} // namespace

void catch_stop_signals(bool every_signal) {
    const auto handler = every_signal ? on_every_stop_signal : on_stop_signal;
    std::signal(SIGINT, handler);
    std::signal(SIGTERM, handler);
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
