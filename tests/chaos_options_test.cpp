// varnel-chaos as careless scripts call it: every option read strictly and
// refused outside its documented range, and a signal that stops it leaves
// no folder behind and tells what ran.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starts the varnel-chaos executable as a child process, waits for it to end and judges it by its
// exit status and what it wrote to its two output streams. Each run gets its temporary folder from
// fresh_tmp, and run_chaos captures the streams in files beside that folder. The capture files
// have fixed names and are overwritten by the next run, so runs must follow one another and their
// text is read back before run_chaos returns.
struct Finished {
    int status = -1; // the exit status; -1: ended otherwise
    std::string out;
    std::string err;
};

// A missing or empty file gives an empty string.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs varnel-chaos with these arguments and its temporary folder in tmp;
// signal, when not 0, is sent after delay.
Finished run_chaos(const std::vector<std::string>& arguments, const fs::path& tmp, int signal = 0,
                   std::chrono::milliseconds delay = {}) {
    // The captures stay out of tmp itself, or the check that the tool left it empty would fail.
    const fs::path out = tmp.parent_path() / "chaos-out.txt";
    const fs::path err = tmp.parent_path() / "chaos-err.txt";
    const pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so only the child sees the changed variable.
        setenv("TMPDIR", tmp.c_str(), 1);
        std::freopen(out.c_str(), "w", stdout);
        std::freopen(err.c_str(), "w", stderr);
        std::vector<char*> argv{const_cast<char*>(VARNEL_CHAOS_PATH)};
        for (const std::string& argument : arguments) {
            // Only pointers are stored, so the argument strings must stay alive until execv; the
            // null pointer added below ends the list for it.
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(VARNEL_CHAOS_PATH, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process, and 127 matches none of the statuses expected below.
        _exit(127);
    }
    if (signal != 0) {
        std::this_thread::sleep_for(delay);
        kill(child, signal);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status and gives -1, so a tool that simply died of
    // SIGINT would not pass for one that exited with 130.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
}

// The process id keeps test programs running at the same time apart, and removing the folder first
// clears what an earlier case left.
fs::path fresh_tmp() {
    const fs::path dir =
        fs::path(testing::TempDir()) / ("varnel-chaos-options-" + std::to_string(getpid())) / "tmp";
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace

TEST(ChaosOptions, AnythingOutsideItsRangeIsRefusedWithExitStatus2) {
    const std::string seeds = "--seed needs a whole number from 0 to 18446744073709551615";
    const std::string sessions = "--sessions needs a whole number from 1 to 10000";
    const std::string hours = "--hours needs a number of hours more than 0 and at most 1000";
    // Each message is matched as a part of the error text, so some cases leave out the echoed
    // value. 18446744073709551616 is one past the largest seed. The largest seed itself is refused
    // with two sessions, as the second would need the next one.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--seed", "-1"}, seeds + ", got '-1'"},
        {{"--seed", "1e99"}, seeds + ", got '1e99'"},
        {{"--seed", "18446744073709551616"}, seeds},
        {{"--seed", " 5"}, seeds},
        {{"--seed", "5x"}, seeds},
        {{"--seed", ""}, seeds},
        {{"--sessions", "abc"}, sessions + ", got 'abc'"},
        {{"--sessions", "0"}, sessions},
        {{"--sessions", "99999999999"}, sessions + ", got '99999999999'"},
        {{"--sessions", "-3"}, sessions},
        {{"--hours", "-1"}, hours + " (such as 2 or 0.5), got '-1'"},
        {{"--hours", "nan"}, hours},
        {{"--hours", "inf"}, hours},
        {{"--hours", "1e9"}, hours},
        {{"--hours", "1000.5"}, hours},
        {{"--hours", "0"}, hours},
        {{"--hours", "0.0000001"}, hours},
        {{"--hours", "1."}, hours},
        {{"--hours", "\x1b[2J"}, hours + " (such as 2 or 0.5), got '\\x1B[2J'"},
        {{"--seed", "18446744073709551615", "--sessions", "2"},
         "--seed 18446744073709551615 with --sessions 2 would pass the largest seed"},
        {{"--hours"}, "--hours needs a value"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
    };
    const fs::path tmp = fresh_tmp();
    for (const auto& [arguments, message] : cases) {
        const Finished run = run_chaos(arguments, tmp);
        EXPECT_EQ(run.status, 2) << arguments[0] << " " << run.err;
        // Searching backwards from position 0 can match only there, so this asks whether the text
        // starts with the prefix.
        EXPECT_EQ(run.err.rfind("varnel-chaos: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const Finished help = run_chaos({"--help"}, tmp);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(
        help.out.find("--hours H      simulated hours per session: more than 0, at most 1000"),
        std::string::npos)
        << help.out;
}

TEST(ChaosOptions, ASignalRemovesTheSessionsFolderAndTellsWhatRan) {
    // The expected statuses are 128 plus the signal's number: 128 + 2 for SIGINT, 128 + 15 for
    // SIGTERM.
    const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& [signal, status] : cases) {
        const fs::path tmp = fresh_tmp();
        // A hundred simulated hours keep the first session busy when the signal comes after 1.5
        // seconds, and the second session is there to show that it never starts.
        const Finished run = run_chaos({"--hours", "100", "--sessions", "2"}, tmp, signal,
                                       std::chrono::milliseconds(1500));
        EXPECT_EQ(run.status, status) << run.err;
        EXPECT_TRUE(fs::is_empty(tmp)) << "the session's folder was removed";
        EXPECT_NE(run.out.find("seed 1: "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("probe not run (stopped)"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("seed 2: "), std::string::npos) << "no session after the signal";
        EXPECT_NE(run.out.find("== 1 sessions"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("varnel-chaos: stopped by "), std::string::npos) << run.err;
    }
}
