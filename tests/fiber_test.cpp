// The scripts' fibers, run as the host runs them: each switched to from the
// thread's own context and yielding back. Built once on the platform's own
// fibers and once on ucontext, the fallback where there is no hand-written
// switch, so that the fallback is built and runs too.
#include "platform/fiber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Steps {
    std::vector<std::string>* seen;
    std::string name;
};

// Says where it is, yields, and goes on: three turns, then parks for good.
void take_turns(void* argument) {
    auto* steps = static_cast<Steps*>(argument);
    for (int turn = 0;; ++turn) {
        steps->seen->push_back(steps->name + std::to_string(turn));
        fiber_yield();
    }
}

// Fills most of a 256 KiB stack between two yields: 200 frames of 1 KiB.
int deep(int depth) {
    volatile char frame[1024];
    frame[0] = 1;
    return depth == 0 ? 0 : deep(depth - 1) + frame[0];
}

void deep_then_yield(void* argument) {
    auto* result = static_cast<int*>(argument);
    *result = deep(200);
    fiber_yield();
    *result = -1;
    for (;;) {
        fiber_yield();
    }
}

} // namespace

TEST(Fiber, EachResumesWhereItYieldedAndTheyInterleave) {
    fiber_init_thread();
    std::vector<std::string> seen;
    Steps a{&seen, "a"};
    Steps b{&seen, "b"};
    const Fiber first = fiber_create(take_turns, &a, 64 * 1024);
    const Fiber second = fiber_create(take_turns, &b, 64 * 1024);
    for (int round = 0; round < 3; ++round) {
        fiber_switch_to(first);
        fiber_switch_to(second);
    }
    fiber_destroy(first);
    fiber_destroy(second);
    EXPECT_EQ(seen, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2"}));
}

TEST(Fiber, AStackItsSizeHoldsItsCallsAndKeepsThemAcrossASwitch) {
    fiber_init_thread();
    int result = 0;
    const Fiber fiber = fiber_create(deep_then_yield, &result, 256 * 1024);
    fiber_switch_to(fiber);
    EXPECT_EQ(result, 200);
    fiber_switch_to(fiber);
    EXPECT_EQ(result, -1);
    fiber_destroy(fiber);
}

TEST(Fiber, DestroyingNoFiberDoesNothing) { fiber_destroy(Fiber{}); }
