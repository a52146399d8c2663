// What a game process of its own costs: the demo scenario played by the
// runner in this process, against the same run in a forked game process as
// varnel-sim plays it (the fork, the pipe, the watch page and the result
// message included). Wall time; the target is at most 1.25 times.
#include "scenario/game_run.h"
#include "scenario/parser.h"
#include "scenario/runner.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const Scenario& demo() {
    static const Scenario scenario = [] {
        Scenario parsed;
        std::vector<std::string> errors;
        if (!parse_scenario_file(VARNEL_DEMO_SCENARIO, parsed, errors)) {
            std::abort();
        }
        return parsed;
    }();
    return scenario;
}

void in_this_process(benchmark::State& state) {
    for (auto _ : state) {
        std::ostringstream timeline;
        const RunResult result = run_scenario(demo(), RunOptions{}, timeline);
        if (!result.passed) {
            state.SkipWithError("the demo failed");
        }
    }
}

void in_a_game_process(benchmark::State& state) {
    for (auto _ : state) {
        std::ostringstream timeline;
        const RunResult result =
            run_scenario_in_game_process(demo(), RunOptions{}, timeline, default_watchdog_ms);
        if (!result.passed) {
            state.SkipWithError("the demo failed");
        }
    }
}

} // namespace

BENCHMARK(in_this_process)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(in_a_game_process)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
