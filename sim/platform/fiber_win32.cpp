/*
 * Leaves stacks and register saving to Win32 fibers; FiberImpl carries just the handle and what to
 * call. fiber_init_thread must come first, since a thread has to be a fiber itself before it may
 * call SwitchToFiber, and fiber_yield returns to the handle stored there.
 */
#include "platform/fiber.h"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

struct FiberImpl {
    void* handle = nullptr;
    void (*entry)(void*) = nullptr;
    void* argument = nullptr;
};

namespace {

void* scheduler_fiber = nullptr;

void WINAPI fiber_start(void* argument) {
    auto* impl = static_cast<FiberImpl*>(argument);
    impl->entry(impl->argument);
    std::abort(); // entries never return
}

} // namespace

void fiber_init_thread() {
    // The thread is turned into a fiber once; later runs on it reuse that.
    if (scheduler_fiber == nullptr) {
        scheduler_fiber = ConvertThreadToFiber(nullptr);
    }
    if (scheduler_fiber == nullptr) {
        std::fputs("cannot make the scheduler thread a fiber\n", stderr);
        std::abort();
    }
}

Fiber fiber_create(void (*entry)(void*), void* argument, std::size_t stack_size) {
    auto* impl = new FiberImpl;
    impl->entry = entry;
    impl->argument = argument;
    // The whole stack is committed at once, as both sizes are equal.
    impl->handle = CreateFiberEx(stack_size, stack_size, 0, fiber_start, impl);
    if (impl->handle == nullptr) {
        std::fputs("cannot create a script fiber\n", stderr);
        std::abort();
    }
    return Fiber{impl};
}

void fiber_switch_to(Fiber fiber) { SwitchToFiber(fiber.impl->handle); }

void fiber_yield() { SwitchToFiber(scheduler_fiber); }

void fiber_destroy(Fiber fiber) {
    if (fiber.impl == nullptr) {
        return;
    }
    // Frees the stack too; called on the running fiber, it would end the thread.
    DeleteFiber(fiber.impl->handle);
    delete fiber.impl;
}
