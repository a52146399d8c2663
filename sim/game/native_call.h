// One native call as the simulated game sees it: the argument slots the
// plugin pushed, and the result slots the handler fills.
#pragma once

#include "game/native_table.h"

#include <cstdint>
#include <cstring>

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

// Each accessor reads a slot as one of the kinds below NativeCall; a handler that reads a slot, or
// answers, in another kind than the game's row gives is marked, and the host stops the run.
struct NativeCall {
    const std::uint64_t* args = nullptr;
    int argc = 0;
    const char* kinds = nullptr; // the row's argument kinds; nullptr: unchecked
    char result_kind = '-';
    mutable int misread = -1; // the first argument read in another kind
    bool misanswered = false; // an answer of another kind than the row's
    std::uint64_t result[3] = {};

    std::int32_t i(int n) const {
        check(n, 'i');
        return static_cast<std::int32_t>(args[n] & 0xFFFFFFFFu);
    }
    bool b(int n) const {
        check(n, 'b');
        return (args[n] & 0xFFFFFFFFu) != 0;
    }
    float f(int n) const {
        check(n, 'f');
        const auto bits = static_cast<std::uint32_t>(args[n]);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    const char* text(int n) const {
        check(n, 's');
        return reinterpret_cast<const char*>(args[n]);
    }
    std::int32_t* int_ptr(int n) const {
        check(n, 'p');
        return reinterpret_cast<std::int32_t*>(args[n]);
    }
    SlotVector* vec_ptr(int n) const {
        check(n, 'v');
        return reinterpret_cast<SlotVector*>(args[n]);
    }

    void return_int(std::int32_t value) {
        answer('i');
        result[0] = static_cast<std::uint32_t>(value);
    }
    void return_bool(bool value) {
        answer('b');
        result[0] = value ? 1u : 0u;
    }
    void return_float(float value) {
        answer('f');
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        result[0] = bits;
    }
    void return_vector(float x, float y, float z) {
        answer('v');
        SlotVector v;
        v.x = x;
        v.y = y;
        v.z = z;
        std::memcpy(result, &v, sizeof v);
    }

  private:
    void check(int n, char kind) const {
        if (kinds != nullptr && kinds[n] != kind && misread < 0) {
            misread = n;
        }
    }
    void answer(char kind) {
        if (kinds != nullptr && result_kind != kind) {
            misanswered = true;
        }
    }
};
