// The stand-in ScriptHookV.dll: exports the five script-host functions under
// the names the real script hook uses (see wincheck/ScriptHookV.def) and
// forwards each to the simulator's host in the runner.
#include "host/script_host_win32.h"
#include "platform/host.h"

#include <cstdio>
#include <cstdlib>

namespace {

ScriptHostCalls host_calls{};

// A plugin loaded by anything but the runner has no host to talk to.
const ScriptHostCalls& host() {
    if (host_calls.native_call == nullptr) {
        std::fputs("ScriptHookV stand-in: called before a host was connected\n", stderr);
        std::abort();
    }
    return host_calls;
}

} // namespace

extern "C" {

void varnel_script_host_connect(const ScriptHostCalls* calls) {
    host_calls = calls != nullptr ? *calls : ScriptHostCalls{};
}

void standin_script_register(HINSTANCE, void (*script)()) { host().script_register(script); }
void standin_script_wait(DWORD milliseconds) {
    host().script_wait(static_cast<std::uint32_t>(milliseconds));
}
void standin_native_init(std::uint64_t hash) { host().native_init(hash); }
void standin_native_push64(std::uint64_t slot) { host().native_push(slot); }
std::uint64_t* standin_native_call() { return host().native_call(); }
}
