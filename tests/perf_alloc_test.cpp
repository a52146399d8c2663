// Heap allocations made by the plugin's own code while it runs in the
// simulator. The allocator of this process is hooked; an allocation counts
// when the host says a script's own code is running (plugin_code_running), so
// the simulator's trace and frames, built inside the host's functions, stay
// out of the figures.
#include "perf_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>

using namespace perf_test;

namespace {

std::uint64_t plugin_allocations = 0;

void note_allocation() {
    if (plugin_code_running()) {
        ++plugin_allocations;
    }
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns malloc; count what comes through operator new.
void* operator new(std::size_t size) {
    note_allocation();
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#else
// Everything, operator new and the C library's own buffers included, ends in
// malloc, calloc or realloc.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    note_allocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    note_allocation();
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}
#endif

namespace {

// The plugin's allocations during the next ms of game time.
std::uint64_t allocations_over(Sim& sim, std::uint32_t ms, bool& ok) {
    const std::uint64_t before = plugin_allocations;
    ok = sim.run_ms(ms);
    return plugin_allocations - before;
}

struct AllocCase {
    const char* name;
    std::function<bool(Sim&)> reach;
};

void PrintTo(const AllocCase& c, std::ostream* out) { *out << c.name; }

class PluginFrames : public testing::TestWithParam<AllocCase> {};

TEST_P(PluginFrames, AllocateNothing) {
    Sim sim;
    ASSERT_TRUE(GetParam().reach(sim)) << sim.failure();
    bool ok = true;
    EXPECT_EQ(allocations_over(sim, 2000, ok), 0u);
    ASSERT_TRUE(ok) << sim.failure();
}

bool choose_two_partners(Sim& sim) {
    return open_officer_menu(sim) && press_menu_key(sim, vk_back) &&
           run_until_drawn(sim, "Partners") && press_menu_key(sim, vk_numpad2) &&
           press_menu_key(sim, vk_numpad2) && press_menu_key(sim, vk_space) &&
           run_until_drawn(sim, "Partner 1");
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PluginFrames,
    testing::Values(
        AllocCase{"IdleOffDuty", [](Sim& sim) { return sim.run_ms(100); }},
        AllocCase{"StatusLines", go_on_duty},
        AllocCase{"NotificationAndSpotlight",
                  [](Sim& sim) {
                      return go_on_duty(sim) && tap_command(sim, vk_f9) && tap_key(sim, vk_f5);
                  }},
        AllocCase{"OfficerMenu", open_officer_menu}, AllocCase{"PartnerMenu", choose_two_partners},
        AllocCase{"VehicleMenu",
                  [](Sim& sim) {
                      return open_officer_menu(sim) && press_menu_key(sim, vk_back) &&
                             run_until_drawn(sim, "Partners") && press_menu_key(sim, vk_back) &&
                             run_until_drawn(sim, "Select Vehicle");
                  }},
        AllocCase{"CalloutOffer", open_callout_offer}, AllocCase{"CalloutWatch", watch_callout}),
    [](const testing::TestParamInfo<AllocCase>& info) { return std::string(info.param.name); });

// Posting a notification needs no allocation: a service request costs what a
// command that only writes its log line costs (the log's own file buffer).
TEST(PluginFrames, ServiceRequestAllocatesNoMoreThanItsLogLine) {
    Sim sim;
    ASSERT_TRUE(go_on_duty(sim)) << sim.failure();
    bool ok = true;
    const std::uint64_t idle = allocations_over(sim, 16, ok);
    sim.set_key(vk_lshift, true); // writes its log line and does nothing else
    const std::uint64_t shift = allocations_over(sim, 16, ok);
    sim.set_key(vk_lshift, false);
    ASSERT_TRUE(sim.run_ms(1100)) << sim.failure();
    for (int key : {vk_f5, vk_f6, vk_f7}) {
        sim.set_key(key, true);
        EXPECT_EQ(allocations_over(sim, 16, ok), shift) << "key " << key;
        sim.set_key(key, false);
        ASSERT_TRUE(sim.run_ms(1100)) << sim.failure();
    }
    EXPECT_EQ(idle, 0u);
    ASSERT_TRUE(ok) << sim.failure();
}

} // namespace
