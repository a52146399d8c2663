// varnel-chaos: seeded chaos sessions of the plugin in the simulated game,
// with every invariant checked per frame. Exits 1 on any violation.
#include "chaos/options.h"
#include "chaos/report.h"
#include "chaos/session_process.h"
#include "platform/stop_signals.h"
#include "platform/write_signals.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    ChaosSettings settings;
    std::string message;
    if (const int status = read_chaos_options(argc, argv, settings, message); status >= 0) {
        if (!message.empty()) {
            std::fprintf(stderr, "varnel-chaos: %s\n", message.c_str());
        }
        return status;
    }
    // A signal ends the session at its next frame, so its folder is removed
    // and what ran so far is told.
    catch_stop_signals(true);
    catch_write_signals();
    std::vector<SessionReport> reports;
    bool clean = true;
    for (std::uint64_t s = 0; s < settings.sessions && stop_signal_name() == nullptr; ++s) {
        SessionOptions options;
        options.seed = settings.seed + s;
        options.hours = settings.hours;
        options.end_probe = settings.probe;
        options.stop_requested = [] { return stop_signal_name() != nullptr; };
        SessionReport report = run_chaos_session_in_game_process(options);
        if (!report.environment_error.empty()) {
            // The machine's fault, not the plugin's: nothing more can run.
            std::fflush(stdout);
            std::fprintf(stderr, "varnel-chaos: %s\n", report.environment_error.c_str());
            return 2;
        }
        reports.push_back(std::move(report));
        print_session_line(stdout, reports.back());
        std::fflush(stdout);
        clean = clean && reports.back().violation_count == 0 &&
                (reports.back().probe_passed || reports.back().interrupted);
    }
    if (!settings.quiet || !clean || stop_signal_name() != nullptr) {
        print_summary(stdout, reports);
    }
    if (const char* signal = stop_signal_name()) {
        std::fflush(stdout);
        std::fprintf(stderr, "varnel-chaos: stopped by %s after %zu session%s\n", signal,
                     reports.size(), reports.size() == 1 ? "" : "s");
        return stop_signal_exit_status();
    }
    return clean ? 0 : 1;
}
