// The live session's checkpoints: how they are spaced and thinned as a
// session grows, and that none outlives the session, however it ends.
#include "live/checkpoints.h"
#include "live_session_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A session played from frame 0 to frames, a checkpoint made wherever one is
// wanted (no processes: the spacing alone).
std::vector<std::uint64_t> kept_after(std::uint64_t frames, const CheckpointPolicy& policy) {
    Checkpoints checkpoints;
    checkpoints.policy = policy;
    for (std::uint64_t frame = 0; frame <= frames; ++frame) {
        if (frame >= checkpoint_wanted_at(checkpoints, frame)) {
            LiveCheckpoint checkpoint;
            checkpoint.game.frame = frame;
            checkpoints_add(checkpoints, std::move(checkpoint));
        }
    }
    std::vector<std::uint64_t> kept;
    for (const LiveCheckpoint& checkpoint : checkpoints.kept) {
        kept.push_back(checkpoint.game.frame);
    }
    return kept;
}

TEST(LiveCheckpoints, AnyFrameLiesNearAStartDenserNearThePresent) {
    const CheckpointPolicy policy;
    struct Case {
        std::uint64_t frames;
        std::size_t at_most; // kept at the end
    };
    // 1, 10 and 60 minutes of game played live.
    for (const Case& one : {Case{3750, 32}, Case{37500, 160}, Case{225000, policy.most}}) {
        const std::vector<std::uint64_t> kept = kept_after(one.frames, policy);
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front(), 0u);
        EXPECT_LE(kept.size(), one.at_most) << one.frames;
        EXPECT_GE(kept.back() + policy.every, one.frames) << "the present has one near it";
        for (std::size_t i = 1; i < kept.size(); ++i) {
            // The gap before a frame stays within a 32nd of it or a quarter of
            // its age (at least the spacing), so a go-to there replays that much.
            const std::uint64_t gap = kept[i] - kept[i - 1];
            const std::uint64_t age = one.frames - kept[i - 1];
            EXPECT_LE(
                gap, std::max({policy.every, kept[i] / policy.frame_share, age / policy.age_share}))
                << "between " << kept[i - 1] << " and " << kept[i] << " of " << one.frames;
        }
    }
}

TEST(LiveCheckpoints, ACountCapThinsThemKeepingFrameZeroAndThePresent) {
    CheckpointPolicy policy;
    policy.most = 8;
    const std::vector<std::uint64_t> kept = kept_after(37500, policy);
    ASSERT_EQ(kept.size(), 8u);
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_GE(kept.back() + policy.every, 37500u);
}

// The processes in a process group, but for its leader once it has ended.
int in_group(pid_t group) {
    int count = 0;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        char state = 0;
        int parent = 0, pgrp = 0;
        if (close != std::string::npos &&
            std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &parent, &pgrp) == 3 &&
            pgrp == group && state != 'Z') {
            ++count;
        }
    }
    closedir(proc);
    return count;
}

// Waits at most seconds for the group to hold at least (or, with fewer, at
// most) count processes.
bool group_reaches(pid_t group, int count, bool fewer, std::chrono::seconds seconds) {
    const auto until = std::chrono::steady_clock::now() + seconds;
    while (std::chrono::steady_clock::now() < until) {
        const int now = in_group(group);
        if (fewer ? now <= count : now >= count) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// A session in a process group of its own, its game and checkpoints in it
// too (a fork keeps its group), then ended by signal.
TEST(LiveCheckpoints, NoneOutlivesTheSessionWhateverEndsIt) {
    const std::string first = testing::TempDir() + "live-checkpoints-first.scn";
    std::ofstream(first) << "wait 1m\n";
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        std::vector<std::string> words{VARNEL_SIM_PATH, "--live",           "--port", "0",
                                       "--plugin",      VARNEL_PLUGIN_PATH, first};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        pid_t session = -1;
        ASSERT_EQ(posix_spawn(&session, argv[0], nullptr, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        // The session, its game and a few checkpoints (a minute has more
        // than ten).
        EXPECT_TRUE(group_reaches(session, 6, false, 30s)) << "signal " << signal;
        kill(session, signal);
        int status = 0;
        waitpid(session, &status, 0);
        EXPECT_TRUE(group_reaches(session, 0, true, 3s))
            << in_group(session) << " left after signal " << signal;
    }
}

// The crash plugin faults at the spotlight key, which the first file
// presses: the report of a game restored before it and played on into it
// is the fresh game's, word for word, from a checkpoint or from frame 0.
class LiveCheckpointFault : public ::testing::TestWithParam<std::uint64_t> {};
INSTANTIATE_TEST_SUITE_P(Checkpoints, LiveCheckpointFault, ::testing::Values(16, 0));

TEST_P(LiveCheckpointFault, AFaultInARestoredGameIsReportedAsInAFreshOne) {
    std::ifstream file(std::string(VARNEL_SOURCE_DIR) + "/tests/faults/spotlight.scn");
    std::stringstream first;
    first << file.rdbuf();
    LiveSessionThread session(first.str(), [](LiveOptions& options) {
        options.plugin_path = VARNEL_CRASH_PLUGIN;
        options.checkpoint_every = GetParam();
    });
    const auto faulted = [](const nlohmann::json& state) { return state.contains("fault"); };
    const nlohmann::json fault = session.state_when(faulted, "the fault")["fault"];
    ASSERT_TRUE(fault.is_object());
    const std::uint64_t before = fault["frame_before"];
    session.control(Control::go_to, static_cast<int>(before));
    session.state_when(
        [&](const nlohmann::json& state) {
            return state["frame"] == before && state["paused"] == true && !state.contains("fault");
        },
        "the frame before the fault");
    session.control(Control::resume);
    const nlohmann::json again = session.state_when(faulted, "the fault again")["fault"];
    ASSERT_TRUE(again.is_object());
    EXPECT_EQ(again["report"], fault["report"]);
    EXPECT_EQ(again["frame_before"], fault["frame_before"]);
}

} // namespace
