// The game's own signatures of the natives the plugin may call, as the public
// native database records them. The game reads each argument slot by its
// declared type, whatever a caller meant to push, so the game model reads
// by these and never by the plugin's declarations.
#pragma once

#include <cstdint>
#include <span>

// Kinds, one letter a parameter, as in native_call.h: i an integer (int,
// Hash, Any and the handle types), b a BOOL, f a float, s a text, p the
// address of an integer or handle, v the address of a Vector3. Results:
// '-' none, i, b, f, v.
struct GameSignature {
    std::uint64_t hash;
    const char* name; // the game's own, NAMESPACE::NAME
    const char* args; // every parameter the game declares
    char result;
    // The accepted short forms only: the game's trailing parameters that
    // callers leave out, by the game's names ("p7, p8"); nullptr otherwise.
    const char* not_pushed = nullptr;
};

std::span<const GameSignature> game_signatures();
// nullptr when the game has no native of that hash.
const GameSignature* find_game_signature(std::uint64_t hash);
// How many arguments a caller pushes: every parameter, less those left out.
int pushed_count(const GameSignature& signature);

// What the game's integers hold, one letter a parameter (as many as the
// signature's) and one for the result: h a handle (an entity, ped, vehicle,
// blip or player, or the address of one), x a hash, . anything else. For
// showing a call as a person reads it; the game reads them all alike.
struct GameIntegerKinds {
    std::uint64_t hash;
    const char* args;
    char result;
};

std::span<const GameIntegerKinds> game_integer_kinds();
// nullptr when the native takes and answers no handle or hash.
const GameIntegerKinds* find_integer_kinds(std::uint64_t hash);
