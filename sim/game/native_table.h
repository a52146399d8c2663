// The game's natives, one row each: the hash, the name the trace shows, the
// argument and result kinds, and the handler (which takes a game/native_call.h
// NativeCall, so only what includes that can call it).
#pragma once

#include <cstdint>
#include <span>

struct NativeCall;

// The most arguments a row declares: what a trace entry holds for one call
// (held for every row by tests/native_signature_test.cpp).
constexpr int native_max_args = 16;
struct World;
using NativeHandler = void (*)(World&, NativeCall&);

// One row a native: its hash, the name the trace shows, the kinds of the
// arguments callers push and of the result, as the game declares them
// (game_signatures.h; the accepted short forms push fewer), and its handler.
// Argument kinds, one letter each: i int, b BOOL, f float, s text, p int*,
// v position*. Result kinds: '-' none, i, b, f, v.
struct NativeInfo {
    std::uint64_t hash;
    const char* name;
    const char* args;
    char result;
    NativeHandler handler;
};

// Each area of the game contributes its part of the native table.
std::span<const NativeInfo> player_natives();
std::span<const NativeInfo> entity_natives();
std::span<const NativeInfo> ped_natives();
std::span<const NativeInfo> vehicle_natives();
std::span<const NativeInfo> model_natives();
std::span<const NativeInfo> blip_natives();
std::span<const NativeInfo> screen_natives();

// The whole table, in one array: a row's place in it numbers the native.
std::span<const NativeInfo> all_natives();
// Looks a hash up in the whole table; nullptr when the game has no such native.
const NativeInfo* find_native(std::uint64_t hash);
// Looks a native up by its name, as the trace writes it; nullptr when there is
// none. The row is the one find_native gives, so trace entries can be compared
// with it by address.
const NativeInfo* find_native_named(const char* name);
