// The plugin's imports, as the simulator provides them on Linux: the loaded
// plugin library resolves these names from the simulator's executable.
#include "host/plugin_calls.h"
#include "platform/host.h"

extern "C" void scriptRegister(HINSTANCE, void (*script)()) { host_script_register(script); }
extern "C" void scriptWait(DWORD milliseconds) {
    host_script_wait(static_cast<std::uint32_t>(milliseconds));
}
extern "C" void nativeInit(std::uint64_t hash) { host_native_init(hash); }
extern "C" void nativePush64(std::uint64_t slot) { host_native_push(slot); }
extern "C" std::uint64_t* nativeCall() { return host_native_call(); }
extern "C" DWORD GetTickCount() { return host_tick(); }
extern "C" SHORT GetAsyncKeyState(int virtual_key) { return host_key_state(virtual_key); }
