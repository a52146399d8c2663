// A cooperative fiber: one per registered script. One implementation file is
// built for each system and processor: a hand-written switch on x86-64 POSIX
// systems (fiber_x86_64.cpp), ucontext on other POSIX ones (fiber_ucontext.cpp,
// also built and tried by tests/fiber_test.cpp) and Win32 fibers on Windows;
// nothing else in the simulator knows which one it runs on.
#pragma once

#include <cstddef>

struct FiberImpl;

struct Fiber {
    FiberImpl* impl = nullptr;
};

// Prepares the calling thread to switch to and from fibers. Call once per run,
// on the thread that will call fiber_switch_to.
void fiber_init_thread();

// Makes a fiber that runs entry(argument) when first switched to. The entry must
// never return: a script that ends must switch back to the scheduler for good.
Fiber fiber_create(void (*entry)(void*), void* argument, std::size_t stack_size);

// Runs the fiber until it calls fiber_yield. Must be called from the thread's
// main (scheduler) context, never from inside a fiber.
void fiber_switch_to(Fiber fiber);

// Returns to the scheduler context. Must be called on the currently executing fiber.
void fiber_yield();

// Frees a fiber that is not running. Whatever its stack held is abandoned.
void fiber_destroy(Fiber fiber);
