/*
 * Steps a 32-bit state that wraps modulo 2^32 and returns its bits 16 to 30; from state 1 the
 * first result is 41.
 */
#include "core/random.h"

#include <cstdint>

namespace {
std::uint32_t random_state = 1;
}

int next_random() {
    random_state = random_state * 214013u + 2531011u;
    return static_cast<int>((random_state >> 16) & 0x7FFFu);
}
