// One native call as the simulated game sees it: the argument slots the
// plugin pushed, and the result slots the handler fills.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

// The game's position record: three floats, each in its own 64-bit slot.
struct SlotVector {
    float x = 0.0f;
    std::uint32_t pad_x = 0;
    float y = 0.0f;
    std::uint32_t pad_y = 0;
    float z = 0.0f;
    std::uint32_t pad_z = 0;
};
static_assert(sizeof(SlotVector) == 24);

struct NativeCall {
    const std::uint64_t* args = nullptr;
    int argc = 0;
    std::uint64_t result[3] = {};

    std::int32_t i(int n) const { return static_cast<std::int32_t>(args[n] & 0xFFFFFFFFu); }
    bool b(int n) const { return (args[n] & 0xFFFFFFFFu) != 0; }
    float f(int n) const {
        const auto bits = static_cast<std::uint32_t>(args[n]);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    const char* text(int n) const { return reinterpret_cast<const char*>(args[n]); }
    std::int32_t* int_ptr(int n) const { return reinterpret_cast<std::int32_t*>(args[n]); }
    SlotVector* vec_ptr(int n) const { return reinterpret_cast<SlotVector*>(args[n]); }

    void return_int(std::int32_t value) { result[0] = static_cast<std::uint32_t>(value); }
    void return_bool(bool value) { result[0] = value ? 1u : 0u; }
    void return_float(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        result[0] = bits;
    }
    void return_vector(float x, float y, float z) {
        SlotVector v;
        v.x = x;
        v.y = y;
        v.z = z;
        std::memcpy(result, &v, sizeof v);
    }
};

struct World;
using NativeHandler = void (*)(World&, NativeCall&);

// Argument kinds, one letter each: i int, b bool, f float, s text, p int*,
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

// Looks a hash up in the whole table; nullptr when the game has no such native.
const NativeInfo* find_native(std::uint64_t hash);
// Looks a native up by its name, as the trace writes it; nullptr when there is
// none. The row is the one find_native gives, so trace entries can be compared
// with it by address.
const NativeInfo* find_native_named(const char* name);
