// The plugin's only view of its surroundings: the script host's five functions,
// the Windows clock and key state, and the library entry point. Everything
// platform-specific lives behind this header; the rest of the plugin is plain C++.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define VARNEL_API __stdcall
#define VARNEL_EXPORT
#define VARNEL_IMPORT __declspec(dllimport)
#else
#define VARNEL_API
#define VARNEL_EXPORT __attribute__((visibility("default")))
#define VARNEL_IMPORT
#endif

using DWORD = unsigned long;
using BOOL = int;
using SHORT = short;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

constexpr DWORD DLL_PROCESS_ATTACH = 1;

// On Windows these five come from ScriptHookV.dll; the import library maps each
// name to the decorated form the script hook exports (see ScriptHookV.def).
extern "C" {
void scriptRegister(HINSTANCE module, void (*script)());
void scriptWait(DWORD milliseconds);
void nativeInit(std::uint64_t hash);
void nativePush64(std::uint64_t slot);
std::uint64_t* nativeCall();

VARNEL_IMPORT DWORD VARNEL_API GetTickCount();
VARNEL_IMPORT SHORT VARNEL_API GetAsyncKeyState(int virtual_key);

VARNEL_EXPORT BOOL VARNEL_API DllMain(HINSTANCE module, DWORD reason, void* reserved);
}
