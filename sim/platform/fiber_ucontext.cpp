/*
 * Gives each fiber a heap-allocated stack and moves between it and one scheduler context with
 * swapcontext. A fiber first enters trampoline; fiber_switch_to records it in running, which
 * fiber_yield reads to know whose context to save before jumping back. Under AddressSanitizer each
 * switch is announced beforehand and confirmed on arrival, so that the tool follows the change of
 * stack.
 */
#include "platform/fiber.h"

#include <cstdint>
#include <cstdlib>
#include <ucontext.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNEL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VARNEL_ASAN 1
#endif

#if defined(VARNEL_ASAN)
#include <sanitizer/common_interface_defs.h>
#endif

struct FiberImpl {
    ucontext_t context;
    void* stack = nullptr;
    std::size_t stack_size = 0;
    void (*entry)(void*) = nullptr;
    void* argument = nullptr;
};

namespace {

ucontext_t scheduler_context;
FiberImpl* running = nullptr;
#if defined(VARNEL_ASAN)
const void* scheduler_stack_bottom = nullptr;
std::size_t scheduler_stack_size = 0;
#endif

// makecontext passes int-sized arguments, so the pointer arrives in two halves: 0x00007F1234567890
// comes as high 0x7F12 and low 0x34567890.
void trampoline(unsigned high, unsigned low) {
    auto* impl = reinterpret_cast<FiberImpl*>((static_cast<std::uintptr_t>(high) << 32) |
                                              static_cast<std::uintptr_t>(low));
#if defined(VARNEL_ASAN)
    // A new fiber has no fake stack to restore, hence the null; the bounds reported back are the
    // scheduler's, which fiber_yield needs.
    __sanitizer_finish_switch_fiber(nullptr, &scheduler_stack_bottom, &scheduler_stack_size);
#endif
    impl->entry(impl->argument);
    std::abort(); // entries never return
}

} // namespace

void fiber_init_thread() { running = nullptr; }

Fiber fiber_create(void (*entry)(void*), void* argument, std::size_t stack_size) {
    auto* impl = new FiberImpl;
    impl->stack = std::malloc(stack_size);
    impl->stack_size = stack_size;
    impl->entry = entry;
    impl->argument = argument;
    // makecontext only alters a context that getcontext has filled in, and it reads the stack
    // fields, so this order matters.
    getcontext(&impl->context);
    impl->context.uc_stack.ss_sp = impl->stack;
    impl->context.uc_stack.ss_size = stack_size;
    impl->context.uc_link = nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(impl);
    makecontext(&impl->context, reinterpret_cast<void (*)()>(trampoline), 2,
                static_cast<unsigned>(address >> 32), static_cast<unsigned>(address & 0xFFFFFFFFu));
    return Fiber{impl};
}

void fiber_switch_to(Fiber fiber) {
    running = fiber.impl;
#if defined(VARNEL_ASAN)
    void* fake_stack = nullptr;
    __sanitizer_start_switch_fiber(&fake_stack, fiber.impl->stack, fiber.impl->stack_size);
#endif
    swapcontext(&scheduler_context, &fiber.impl->context);
#if defined(VARNEL_ASAN)
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
    running = nullptr;
}

void fiber_yield() {
    FiberImpl* self = running;
#if defined(VARNEL_ASAN)
    void* fake_stack = nullptr;
    __sanitizer_start_switch_fiber(&fake_stack, scheduler_stack_bottom, scheduler_stack_size);
#endif
    // Returns only when the scheduler next switches to this fiber.
    swapcontext(&self->context, &scheduler_context);
#if defined(VARNEL_ASAN)
    __sanitizer_finish_switch_fiber(fake_stack, &scheduler_stack_bottom, &scheduler_stack_size);
#endif
}

void fiber_destroy(Fiber fiber) {
    if (fiber.impl == nullptr) {
        return;
    }
    std::free(fiber.impl->stack);
    delete fiber.impl;
}
