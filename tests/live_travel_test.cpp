// Time travel in a live session's recording: replaying it to any frame, even
// inside a hold, a wait or a wait-until, and cutting it there so that the cut
// recording plays exactly that many frames and ends in the same state.
#include "live/recording.h"
#include "live/travel.h"
#include "scenario/parser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t frame_ms = 16;

// What the runner makes of the commands fed to it, in frames: a wait runs
// whole frames until its time has passed; a wait-until runs until its
// condition holds, here after a number of frames given by its line.
struct FakeRunner {
    std::map<int, std::uint64_t> until_takes;
    std::map<int, std::uint64_t> until_done;
    std::uint64_t frame = 0;
    std::vector<std::string> lines; // what ran, as the commands' sources and ops

    void run(const Command& command) {
        if (command.op == Command::Op::wait) {
            const std::uint64_t frames = (command.ms + frame_ms - 1) / frame_ms;
            frame += frames;
            until_done[command.line] += frames;
        } else if (command.op == Command::Op::wait_until) {
            frame += until_takes[command.line] - until_done[command.line];
            until_done[command.line] = 0;
        }
    }
};

// The recording: a first file with a hold, a wait-until, a comment and a
// wait, then a key played live and three frames since.
Recording sample() {
    const std::string first_text = "start-tick 100000\n"
                                   "hold F8 200ms\n"
                                   "wait-until log \"KEYBIND\" within 1s\n"
                                   "# a comment\n"
                                   "wait 100ms\n";
    Scenario first;
    std::vector<std::string> errors;
    EXPECT_TRUE(parse_scenario_text(first_text, "first.scn", first, errors));
    Recording recording = recording_from(first, first_text, frame_ms);
    recording.add("down NUMPAD2");
    for (int i = 0; i < 3; ++i) {
        recording.frame();
    }
    return recording;
}

std::vector<Command> commands_of(const Recording& recording) {
    Scenario scenario;
    std::vector<std::string> errors;
    EXPECT_TRUE(parse_scenario_text(recording.text("test"), "live", scenario, errors));
    return scenario.commands;
}

// The wait-until takes 5 frames: 13 (the hold) + 5 + 7 (100ms) + 3 = 28 in all.
constexpr std::uint64_t sample_frames = 28;

std::map<int, std::uint64_t> until_frames(const std::vector<Command>& commands) {
    std::map<int, std::uint64_t> takes;
    for (const Command& command : commands) {
        if (command.op == Command::Op::wait_until) {
            takes[command.line] = 5;
        }
    }
    return takes;
}

// Replays to target from the start, then from there on to also_to.
Travel replay(const std::vector<Command>& commands, std::uint64_t target, FakeRunner& runner) {
    Travel travel;
    travel.until_frames = runner.until_takes = until_frames(commands);
    travel_start(travel, branch_steps(commands), target);
    Command command;
    while (travel_feed(travel, runner.frame, command)) {
        runner.run(command);
    }
    return travel;
}

TEST(LiveTravel, EveryFrameIsReachedAndTheCutPlaysExactlyThatFar) {
    const Recording recording = sample();
    const std::vector<Command> commands = commands_of(recording);
    for (std::uint64_t target = 0; target <= sample_frames; ++target) {
        FakeRunner runner;
        const Travel travel = replay(commands, target, runner);
        EXPECT_EQ(runner.frame, target);
        EXPECT_EQ(travel.ahead(), target < sample_frames) << target;

        // Cut there, the recording plays those frames and no more.
        Recording cut = recording;
        const BranchPoint point = travel_point(travel);
        cut.cut(point.line, point.done);
        FakeRunner again;
        replay(commands_of(cut), unknown_frames, again);
        EXPECT_EQ(again.frame, target) << cut.text("test");

        // From there on to the end is the same as straight to the end.
        Travel on = travel;
        on.target = unknown_frames;
        Command command;
        while (travel_feed(on, runner.frame, command)) {
            runner.run(command);
        }
        EXPECT_EQ(runner.frame, sample_frames);
    }
}

TEST(LiveTravel, TheCutKeepsWhatWasPlayedOfItsLine) {
    const Recording recording = sample();
    const std::vector<Command> commands = commands_of(recording);
    struct Case {
        std::uint64_t frame;
        std::vector<std::string> first; // the first file's lines kept
        std::vector<std::string> played;
    };
    const std::vector<Case> cases = {
        // A key down comes with the frame before it: the hold's key is down at 0.
        {0, {"down F8"}, {}},
        {5, {"down F8", "wait 80ms"}, {}},
        {13, {"hold F8 200ms"}, {}},
        // Inside the wait-until: the frames it waited, as a wait.
        {15, {"hold F8 200ms", "wait 32ms"}, {}},
        {18, {"hold F8 200ms", "wait-until log \"KEYBIND\" within 1s", "# a comment"}, {}},
        {25,
         {"hold F8 200ms", "wait-until log \"KEYBIND\" within 1s", "# a comment", "wait 100ms"},
         {"down NUMPAD2"}},
        {26,
         {"hold F8 200ms", "wait-until log \"KEYBIND\" within 1s", "# a comment", "wait 100ms"},
         {"down NUMPAD2", "wait 16ms"}},
    };
    for (const Case& one : cases) {
        FakeRunner runner;
        const Travel travel = replay(commands, one.frame, runner);
        Recording cut = recording;
        const BranchPoint point = travel_point(travel);
        cut.cut(point.line, point.done);
        EXPECT_EQ(cut.first, one.first) << one.frame;
        EXPECT_EQ(cut.played, one.played) << one.frame;
        EXPECT_EQ(cut.pending_frames, 0u);
    }
    // At the end nothing is cut.
    Recording whole = recording;
    whole.cut(0, {});
    EXPECT_EQ(whole.text("test"), recording.text("test"));
}

TEST(LiveTravel, AWaitUntilNotYetPlayedRunsWhole) {
    const std::vector<Command> commands = commands_of(sample());
    Travel travel;
    travel_start(travel, branch_steps(commands), 15);
    FakeRunner runner;
    runner.until_takes = until_frames(commands);
    Command command;
    while (travel_feed(travel, runner.frame, command)) {
        runner.run(command);
    }
    // It stops after it, at the first frame it can, and knows its length now.
    EXPECT_EQ(runner.frame, 18u);
    EXPECT_EQ(travel.until_frames.begin()->second, 5u);
}

} // namespace
