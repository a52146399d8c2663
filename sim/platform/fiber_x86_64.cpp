// Fibers for x86-64 System V (Linux): a switch saves the callee-saved
// registers and the floating-point control words on the old stack and takes
// them from the new one. Unlike swapcontext it makes no system call (no
// signal mask), which made the switches most of the simulator's time.
#include "platform/fiber.h"

#include <cstdint>
#include <cstdlib>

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

// Saves the running context's stack pointer in *save and continues the
// context whose stack pointer is next.
extern "C" void varnel_fiber_switch(void** save, void* next);

asm(R"(
    .text
    .globl varnel_fiber_switch
    .hidden varnel_fiber_switch
    .type varnel_fiber_switch, @function
varnel_fiber_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size varnel_fiber_switch, .-varnel_fiber_switch
)");

struct FiberImpl {
    void* sp = nullptr;
    void* stack = nullptr;
    std::size_t stack_size = 0;
    void (*entry)(void*) = nullptr;
    void* argument = nullptr;
};

namespace {

void* scheduler_sp = nullptr;
FiberImpl* running = nullptr;
#if defined(VARNEL_ASAN)
const void* scheduler_stack_bottom = nullptr;
std::size_t scheduler_stack_size = 0;
#endif

// The first code a fiber runs; fiber_switch_to has just named it in running.
void trampoline() {
#if defined(VARNEL_ASAN)
    __sanitizer_finish_switch_fiber(nullptr, &scheduler_stack_bottom, &scheduler_stack_size);
#endif
    running->entry(running->argument);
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

    // The first switch pops the control words and six registers, then
    // returns into the trampoline as if it had been called: its stack then
    // sits 8 bytes below a 16-byte boundary, as the ABI has it at a call.
    std::uint32_t control[2] = {};
    asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(control[0]), "=m"(control[1]));
    auto top = reinterpret_cast<std::uintptr_t>(impl->stack) + stack_size;
    top &= ~static_cast<std::uintptr_t>(15);
    auto* slots = reinterpret_cast<std::uint64_t*>(top);
    slots[-1] = 0; // the trampoline's return address: it never returns
    slots[-2] = reinterpret_cast<std::uint64_t>(&trampoline);
    for (int reg = 3; reg <= 8; ++reg) {
        slots[-reg] = 0; // rbp, rbx, r12 to r15
    }
    slots[-9] = static_cast<std::uint64_t>(control[0]) | static_cast<std::uint64_t>(control[1])
                                                             << 32;
    impl->sp = &slots[-9];
    return Fiber{impl};
}

void fiber_switch_to(Fiber fiber) {
    running = fiber.impl;
#if defined(VARNEL_ASAN)
    void* fake_stack = nullptr;
    __sanitizer_start_switch_fiber(&fake_stack, fiber.impl->stack, fiber.impl->stack_size);
#endif
    varnel_fiber_switch(&scheduler_sp, fiber.impl->sp);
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
    varnel_fiber_switch(&self->sp, scheduler_sp);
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
