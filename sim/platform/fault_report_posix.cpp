// The handlers run on a stack of their own, since a fault may come from a
// script's overflowed fiber stack. What they call is not async-signal-safe
// (formatting, the symbolizer); that is accepted: the process ends right after,
// and a second fault inside the handler ends it at once.
#define BACKWARD_HAS_DW 1
#include "platform/fault_report.h"

#include <backward.hpp>

#include <csignal>
#include <cstdio>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// One mebibyte, since symbolizing a backtrace needs far more room than a minimal signal stack
// offers.
constexpr std::size_t handler_stack_size = 1 << 20;
constexpr std::size_t max_frames = 48;

// Kept at file scope because signal and terminate handlers can't be given data of their own.
FaultHandling handling;
std::function<void()> run_flush;
// Set when a report begins and not cleared again; a fault that finds it set ends the process
// instead of reporting a second time.
volatile std::sig_atomic_t reporting = 0;

// The demangler allocates its result with malloc, hence the free as deleter. A name it can't
// decode is returned as it came.
std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? text.get() : name;
}

// The system's own code and the tool's are left out: what a modder looks
// for is the plugin's frames.
bool foreign_object(const std::string& object) {
    // Looked up on the first call and then kept. readlink writes no terminator, so the string is
    // built from the returned length; if the lookup fails, self is empty and matches no named
    // object.
    static const std::string self = [] {
        char path[4096];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
    }();
    return object.empty() || object == self || object.starts_with("/lib") ||
           object.starts_with("/usr/lib");
}

// Appends one numbered line and advances the caller's counter, so each list passed in keeps its
// own numbering from #0. Without a source file it falls back to the object's name and the raw
// address.
void add_frame(std::string& out, std::size_t& shown, const std::string& function,
               const backward::ResolvedTrace::SourceLoc& source, const std::string& object,
               const void* address) {
    char line[64];
    std::snprintf(line, sizeof line, "  #%zu ", shown++);
    out += line;
    out += function.empty() ? "??" : function;
    if (!source.filename.empty()) {
        out += " at " + source.filename + ":" + std::to_string(source.line);
    } else {
        std::snprintf(line, sizeof line, " (%p)", address);
        out += " in " + object + line;
    }
    out += '\n';
}

// Builds two lists in one pass, the full trace and the frames outside the system's and the tool's
// code, and numbers them separately.
std::string backtrace_text(void* address, void* context, void* fault_address) {
    backward::StackTrace stack;
    // With a signal's context the walk starts at the interrupted code; without one it starts here,
    // so the reporting functions can appear in the full trace too.
    if (context != nullptr) {
        stack.load_from(address, max_frames, context, fault_address);
    } else {
        stack.load_here(max_frames);
    }
    backward::TraceResolver resolver;
    resolver.load_stacktrace(stack);
    std::string plugin;
    std::string all;
    std::size_t plugin_shown = 0;
    std::size_t all_shown = 0;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        const backward::ResolvedTrace trace = resolver.resolve(stack[i]);
        const bool foreign = foreign_object(trace.object_filename);
        // Inlined calls first, innermost outward, each at its own line.
        for (const auto& inlined : trace.inliners) {
            add_frame(all, all_shown, inlined.function, inlined, trace.object_filename, trace.addr);
            if (!foreign) {
                add_frame(plugin, plugin_shown, inlined.function, inlined, trace.object_filename,
                          trace.addr);
            }
        }
        add_frame(all, all_shown, trace.object_function, trace.source, trace.object_filename,
                  trace.addr);
        if (!foreign) {
            add_frame(plugin, plugin_shown, trace.object_function, trace.source,
                      trace.object_filename, trace.addr);
        }
    }
    // When no frame counts as the plugin's, the full trace is given rather than an empty one.
    return plugin.empty() ? all : plugin;
}

// Puts the report together and hands it on; the caller ends the process.
void report(const std::string& what, void* address, void* context, void* fault_address) {
    // Set before anything else, so that a fault in the describer, the symbolizer or a flush is
    // seen as nested and can't start another report.
    reporting = 1;
    FaultReport report;
    report.what = what;
    if (handling.describe) {
        handling.describe(report.context);
    }
    report.backtrace = backtrace_text(address, context, fault_address);
    // The run's own flush goes first, then the process's, and the report is sent last, after the
    // output that came before the fault. Hooks left empty are skipped, as calling an empty
    // std::function would throw.
    if (run_flush) {
        run_flush();
    }
    if (handling.flush) {
        handling.flush();
    }
    if (handling.send) {
        handling.send(report);
    }
}

[[noreturn]] void report_and_end(const std::string& what, void* address, void* context,
                                 void* fault_address) {
    if (reporting == 0) {
        report(what, address, context, fault_address);
    }
    // Ends without exit handlers or static destructors, which could touch state the fault left
    // broken. A nested fault comes straight here.
    _exit(fault_exit_status);
}

// The default case stands for the watchdog: of the six signals installed below, it is the one
// without a case of its own.
std::string signal_what(int signal, const siginfo_t* info) {
    char text[160];
    switch (signal) {
    case SIGSEGV:
        std::snprintf(text, sizeof text, "SIGSEGV (segmentation fault) at address %p",
                      info->si_addr);
        return text;
    case SIGBUS:
        std::snprintf(text, sizeof text, "SIGBUS (bus error) at address %p", info->si_addr);
        return text;
    case SIGFPE:
        return info->si_code == FPE_INTDIV ? "SIGFPE (integer division by zero)"
                                           : "SIGFPE (arithmetic fault)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
#if defined(__SANITIZE_ADDRESS__)
        return "SIGABRT (abort; a sanitizer's report above may tell why)";
#else
        return "SIGABRT (abort)";
#endif
    default:
        return handling.watchdog_what;
    }
}

void on_fault_signal(int signal, siginfo_t* info, void* context) {
    void* address = nullptr;
#if defined(__x86_64__)
    // The interrupted instruction's address, read from the saved registers. On other processors it
    // stays null.
    address =
        reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#endif
    // An abort and the watchdog's signal are sent, not caused by a memory access or an
    // instruction, so their si_addr is no fault address and isn't passed on.
    const bool has_address = signal != SIGABRT && signal != watchdog_signal();
    report_and_end(signal_what(signal, info), address, context,
                   has_address ? info->si_addr : nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer that stops the process has printed its own report; ours adds
// where the game was, then lets the sanitizer end the process as it does.
void on_sanitizer_death() {
    // Skips the report when one has already begun, so a sanitizer's stop during or after ours adds
    // no second one.
    if (reporting == 0) {
        report("a sanitizer stopped the game process (its report is above)", nullptr, nullptr,
               nullptr);
    }
}
#endif

// Names the exception by its type, adds its message if it has one, and ends the process itself, so
// no abort follows to be reported again.
void on_terminate() {
    std::string what = "std::terminate with no exception";
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        what = "exception " + demangled(type->name());
        try {
            // Rethrowing is how the message is reached. An exception not derived from
            // std::exception lands in the empty catch and is reported by type alone.
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception& exception) {
            what += std::string(": ") + exception.what();
        } catch (...) {
        }
    }
    report_and_end(what, nullptr, nullptr, nullptr);
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// UndefinedBehaviorSanitizer keeps death callbacks of its own: it aborts
// instead of exiting, so the fault handler still reports where it was.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }
#endif

int watchdog_signal() { return SIGUSR1; }

void fault_handling_install(FaultHandling installed) {
    // Stored before the handlers are installed, so a fault caught from then on finds its hooks in
    // place.
    handling = std::move(installed);
    // Static and not freed, because the handler's stack must last as long as the process; a second
    // install uses the same block. The alternate stack belongs to the calling thread, so install
    // from the thread that runs the scripts.
    static char* handler_stack = new char[handler_stack_size];
    stack_t stack{};
    stack.ss_sp = handler_stack;
    stack.ss_size = handler_stack_size;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = on_fault_signal;
    // SA_ONSTACK moves the handler to the stack set above, without which an overflowed stack would
    // leave it no room to run. SA_SIGINFO passes the fault's address and the saved registers.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Blocks no additional signals, so a different fault inside the handler still arrives and
    // meets the reporting check.
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, watchdog_signal()}) {
        sigaction(signal, &action, nullptr);
    }
    std::set_terminate(on_terminate);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(on_sanitizer_death);
#endif
}

// Replaces the previous flush; an empty function clears it, and the report then skips that step.
void fault_set_flush(std::function<void()> flush) { run_flush = std::move(flush); }

std::string code_name_at(const void* address) {
    backward::Trace trace(const_cast<void*>(address), 0);
    backward::TraceResolver resolver;
    const backward::ResolvedTrace resolved = resolver.resolve(trace);
    std::string name = resolved.object_function.empty() ? "??" : resolved.object_function;
    if (!resolved.source.filename.empty()) {
        name += " at " + resolved.source.filename + ":" + std::to_string(resolved.source.line);
    }
    return name;
}

bool leaks_found_now() {
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}
