// The one road from a typed call to the script host's native interface:
// every argument becomes one zero-extended 64-bit slot, every result is copied
// out of the host's result slots before anything else talks to the host.
#pragma once

#include "platform/host.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// A position as the game returns or writes it: three floats, each in the low
// half of its own 64-bit slot.
struct Vector3 {
    float x = 0.0f;
    std::uint32_t pad_x = 0;
    float y = 0.0f;
    std::uint32_t pad_y = 0;
    float z = 0.0f;
    std::uint32_t pad_z = 0;
};
static_assert(sizeof(Vector3) == 24, "Vector3 must match three result slots");
static_assert(offsetof(Vector3, y) == 8 && offsetof(Vector3, z) == 16);

template <typename T> void push_native_arg(T value) {
    static_assert(sizeof(T) <= sizeof(std::uint64_t), "error, value size > 64 bit");
    static_assert(std::is_trivially_copyable_v<T>);
    std::uint64_t slot = 0;
    std::memcpy(&slot, &value, sizeof(T));
    nativePush64(slot);
}

// The game reads booleans as 32-bit integers.
template <> inline void push_native_arg<bool>(bool value) {
    push_native_arg<std::int32_t>(value ? 1 : 0);
}

template <typename R, typename... Args> R invoke_native(std::uint64_t hash, Args... args) {
    nativeInit(hash);
    (push_native_arg(args), ...);
    const std::uint64_t* result = nativeCall();
    if constexpr (std::is_void_v<R>) {
        (void)result;
    } else if constexpr (std::is_same_v<R, bool>) {
        std::uint32_t low = 0;
        std::memcpy(&low, result, sizeof(low));
        return low != 0;
    } else {
        static_assert(std::is_trivially_copyable_v<R>);
        R value{};
        std::memcpy(static_cast<void*>(&value), result, sizeof(R));
        return value;
    }
}
