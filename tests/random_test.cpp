/*
 * Checks next_random() against a known sequence and its 0 to 32767 range; the calls take no
 * argument and share one state, which must still be 1 for the first test.
 */
#include "core/random.h"

#include <gtest/gtest.h>

// From state 1: 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41;
// 2745024 * 214013 + 2531011 = 1210316419 (mod 2^32), >> 16 = 18467; and so on.
TEST(Random, FirstValuesFromStateOne) {
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) {
        EXPECT_EQ(next_random(), value);
    }
}

TEST(Random, EveryValueLiesIn15Bits) {
    for (int i = 0; i < 100000; ++i) {
        const int value = next_random();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}
