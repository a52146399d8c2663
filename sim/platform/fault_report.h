// A fault of the code running in this process (a crash signal, an exception
// thrown out of everything, or the watchdog's stop) becomes a report instead
// of a silent death: what happened, what the layers that know add (the frame,
// the script, the native calls), and a symbolized backtrace. Installed only in
// a game process of its own, which then ends with fault_exit_status.
#pragma once

#include <functional>
#include <string>

struct FaultReport {
    std::string what;      // "SIGSEGV (segmentation fault) at address 0x0", ...
    std::string context;   // lines the describer wrote
    std::string backtrace; // one frame a line, "  #0 function at file:line"
};

// The report as a person reads it: what happened, the context's lines, then
// "backtrace:" and its frames.
std::string fault_report_text(const FaultReport& report);

// The game process's status after a reported fault.
constexpr int fault_exit_status = 86;
// The signal the watchdog sends a game process whose script does not yield.
int watchdog_signal();

struct FaultHandling {
    // Writes what this process was doing into the report's context.
    std::function<void(std::string& context)> describe;
    // Flushes what the process has buffered for its parent, before it sends
    // the report.
    std::function<void()> flush;
    // Sends the finished report to whoever reads it.
    std::function<void(const FaultReport&)> send;
    // What the report says when the watchdog stops the process.
    std::string watchdog_what;
};

// From now on a fault calls describe, takes the backtrace, flushes, sends the
// report and ends the process. Does nothing where faults are not caught
// (Windows, where the game stays in the tool's process).
void fault_handling_install(FaultHandling handling);
// Sets a flush of the run being played, called before the handling's own:
// for the part of a run that buffers its files; empty to flush nothing.
void fault_set_flush(std::function<void()> flush);

// The function at a code address, by its symbol, with file:line where the
// debug information has it; "??" when nothing is known.
std::string code_name_at(const void* address);

// Under LeakSanitizer, looks for leaks now, as the process's end would (a
// game process ends without it): true, with their report on stderr, when
// some were found. False in other builds.
bool leaks_found_now();
