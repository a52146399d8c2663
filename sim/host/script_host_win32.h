// What the stand-in ScriptHookV.dll forwards to: the simulator's host, handed
// over by the runner before it loads the plugin. Only plain functions and
// integers cross between the two modules, each of which has its own runtime.
#pragma once

#include <cstdint>

struct ScriptHostCalls {
    void (*script_register)(void (*script)());
    void (*script_wait)(std::uint32_t milliseconds);
    void (*native_init)(std::uint64_t hash);
    void (*native_push)(std::uint64_t slot);
    std::uint64_t* (*native_call)();
};

// The stand-in's one export besides the five script-host functions.
constexpr const char* script_host_connect_name = "varnel_script_host_connect";
using ScriptHostConnect = void (*)(const ScriptHostCalls* calls);
