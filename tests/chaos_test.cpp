// The chaos sessions and their checks: short seeded sessions of the real
// plugin keep every invariant and finish their end probe; a seed replays
// the same run; and each check fires on a plugin that breaks its rule.
#include "chaos/monitor.h"
#include "chaos/session.h"
#include "chaos/session_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string describe(const SessionReport& report) {
    std::string text;
    for (const Violation& v : report.violations) {
        text += "frame " + std::to_string(v.frame) + ": " + v.rule + ": " + v.detail + "\n";
        for (const std::string& line : v.trace_tail) {
            text += "   " + line + "\n";
        }
    }
    return text;
}

SessionReport short_session(std::uint64_t seed, double minutes, bool probe = true) {
    SessionOptions options;
    options.seed = seed;
    options.hours = minutes / 60.0;
    options.end_probe = probe;
    return run_chaos_session(options);
}

} // namespace

TEST(ChaosSession, ShortSeededSessionsKeepEveryInvariantAndStillAnswer) {
    // Seed 3 starts a few seconds before the clock's 32-bit wrap.
    for (std::uint64_t seed : {1, 3}) {
        const SessionReport report = short_session(seed, 5.0);
        EXPECT_EQ(report.violation_count, 0u) << "seed " << seed << "\n" << describe(report);
        EXPECT_TRUE(report.probe_passed) << "seed " << seed;
        EXPECT_GT(report.shifts, 0u) << "seed " << seed;
    }
}

TEST(ChaosSession, ASeedReplaysTheSameRun) {
    const SessionReport first = short_session(11, 1.5, false);
    const SessionReport again = short_session(11, 1.5, false);
    const SessionReport other = short_session(12, 1.5, false);
    EXPECT_EQ(first.digest, again.digest);
    EXPECT_EQ(first.native_calls, again.native_calls);
    EXPECT_EQ(first.faults, again.faults);
    EXPECT_NE(first.digest, other.digest);
}

TEST(ChaosMonitor, EachCheckCatchesAPluginThatBreaksIt) {
    struct Case {
        int key;
        const char* rule;
    };
    const Case cases[] = {
        {'A', "status lines drawn off duty"},
        {'B', "handle used after release"},
        {'C', "host failure"},
        {'D', "unknown log text"},
        {'F', "notification drawn after its time"},
    };
    for (const Case& c : cases) {
        SimOptions options;
        options.plugin_path = ROGUE_PLUGIN_PATH;
        Sim sim(options);
        ASSERT_TRUE(sim.ok()) << sim.failure();
        sim.set_watchdog_calls(watchdog_limit);
        Monitor monitor(sim);
        sim.set_key(c.key, true);
        for (int frame = 0; frame < 20 && monitor.violations.count == 0; ++frame) {
            sim.step();
            monitor.end_frame();
        }
        EXPECT_EQ(monitor.violations.by_rule.count(c.rule), 1u)
            << "key " << static_cast<char>(c.key) << " should break: " << c.rule;
    }
}

TEST(ChaosMonitor, AViolationShowsTheCallThatBrokeTheRule) {
    SimOptions options;
    options.plugin_path = ROGUE_PLUGIN_PATH;
    Sim sim(options);
    ASSERT_TRUE(sim.ok()) << sim.failure();
    Monitor monitor(sim);
    // The rogue plugin hands a ped back, then arms it.
    sim.set_key('B', true);
    for (int frame = 0; frame < 20 && monitor.violations.count == 0; ++frame) {
        sim.step();
        monitor.end_frame();
    }
    ASSERT_FALSE(monitor.violations.kept.empty());
    const Violation& violation = monitor.violations.kept.front();
    EXPECT_EQ(violation.rule, "handle used after release");
    ASSERT_FALSE(violation.trace_tail.empty());
    EXPECT_NE(violation.trace_tail.back().find("give_delayed_weapon_to_ped("), std::string::npos)
        << violation.trace_tail.back();
}

// Each session of varnel-chaos plays in a game process of its own: a build
// that crashes (here on the spotlight key, which the soak presses on duty)
// is that session's violation, with its seed and the report, and the next
// session plays on.
TEST(ChaosSession, ACrashingBuildIsOneSessionsViolationAndTheNextPlaysOn) {
    for (const std::uint64_t seed : {1, 2}) {
        SessionOptions options;
        options.seed = seed;
        options.hours = 1.0;
        options.plugin_path = CRASH_PLUGIN_PATH;
        const SessionReport report = run_chaos_session_in_game_process(options);
        EXPECT_EQ(report.seed, seed);
        ASSERT_EQ(report.violation_count, 1u) << describe(report);
        EXPECT_EQ(report.violations_by_rule.at(plugin_fault_rule), 1u);
        const std::string& detail = report.violations.at(0).detail;
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_TRUE(detail.starts_with("SIGABRT (abort; a sanitizer's report above")) << detail;
#else
        EXPECT_TRUE(detail.starts_with("SIGSEGV (segmentation fault)")) << detail;
#endif
        EXPECT_NE(detail.find("toggle_spotlight() at "), std::string::npos) << detail;
        EXPECT_FALSE(report.probe_passed);
    }
    // The real plugin's session in a game process reads as it does in this one.
    SessionOptions options;
    options.seed = 3;
    options.hours = 2.0 / 60.0;
    const SessionReport in_child = run_chaos_session_in_game_process(options);
    const SessionReport here = run_chaos_session(options);
    EXPECT_EQ(in_child.digest, here.digest);
    EXPECT_EQ(in_child.native_calls, here.native_calls);
    EXPECT_EQ(in_child.faults, here.faults);
    EXPECT_EQ(in_child.log_counts, here.log_counts);
    EXPECT_TRUE(in_child.probe_passed);
}
