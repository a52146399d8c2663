// Helpers of the scenario tests: parsing a text, running one, and running
// the varnel-sim command on files written for the test.
#pragma once

#include "platform/files.h"
#include "scenario/parser.h"
#include "scenario/runner.h"
#include "scenario/words.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

inline Scenario parse_ok(const std::string& text) {
    Scenario scenario;
    std::vector<std::string> errors;
    EXPECT_TRUE(parse_scenario_text(text, "ok.scn", scenario, errors));
    for (const std::string& error : errors) {
        ADD_FAILURE() << error;
    }
    return scenario;
}

inline std::vector<std::string> parse_errors(const std::string& text) {
    Scenario scenario;
    std::vector<std::string> errors;
    EXPECT_FALSE(parse_scenario_text(text, "dir/bad.scn", scenario, errors));
    return errors;
}

inline RunResult run_text(const std::string& text, std::string& timeline) {
    std::ostringstream out;
    const RunResult result = run_scenario(parse_ok(text), RunOptions{}, out);
    timeline = out.str();
    return result;
}

// A folder of this test process's own, for the files its tests write.
inline const fs::path& test_dir() {
    static const fs::path dir = make_temp_dir("varnel-scenario-test");
    return dir;
}

inline std::string shell_quoted(const std::string& text);

// The option that keeps a run's progress lines out of its output; --live
// prints none, and takes no such option.
inline std::string no_progress(const std::string& arguments) {
    return arguments.rfind("--live ", 0) == 0 ? " " : " --no-progress ";
}

// Runs the varnel-sim command (in the folder cwd, when given); returns its
// exit status, output in output.
inline int run_command(const std::string& arguments, std::string& output,
                       const fs::path& cwd = {}) {
    // In this process's own folder: ctest runs these tests side by side.
    const fs::path capture = test_dir() / "varnel-sim-output.txt";
    const std::string command = (cwd.empty() ? "" : "cd " + shell_quoted(cwd.string()) + " && ") +
                                "timeout 60 " + std::string(VARNEL_SIM_PATH) +
                                no_progress(arguments) + arguments + " >" + capture.string() +
                                " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream file(capture);
    std::ostringstream text;
    text << file.rdbuf();
    output = text.str();
    fs::remove(capture);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline fs::path write_file(const std::string& name, const std::string& text) {
    std::ofstream(test_dir() / name, std::ios::binary) << text;
    return test_dir() / name;
}

// A word for the shell that runs varnel-sim: whatever the name holds.
inline std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

inline std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every path under dir, relative to it.
inline std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        paths.push_back(fs::relative(it->path(), dir).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Every path under dir with its size and a hash of its bytes: what a
// refusal must leave as it was.
inline std::vector<std::string> folder_contents(const fs::path& dir) {
    std::vector<std::string> shot;
    for (const std::string& name : tree(dir)) {
        const std::string bytes = fs::is_regular_file(dir / name) ? read_text(dir / name) : "/";
        shot.push_back(name + " " + std::to_string(bytes.size()) + " " +
                       std::to_string(std::hash<std::string>{}(bytes)));
    }
    return shot;
}

inline bool has_raw_control(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// A clean folder of this test's own.
inline fs::path fresh_dir(const std::string& name) {
    const fs::path dir = test_dir() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Plays a live session, `varnel-sim --live --port PORT --out OUT [FIRST]`,
// until it is under way (it has said words, that Ctrl+C ends the session by
// default, and OUT/live/ holds the file awaited, the plugin's log by default)
// or a refusal ends it, then stops it with SIGTERM as Ctrl+C would. Returns
// its exit status (0 when it ended as the SIGTERM asked); what it said on
// standard output and error is in said. A file-size limit (bytes; 0: none)
// holds every file it writes, as a full disk.
inline int play_live_session(const fs::path& out, const fs::path& first, std::string& said,
                             const std::string& port = "0",
                             const std::string& awaited = "KORVAN.log",
                             std::uint64_t file_size_limit = 0,
                             const std::string& words = "Ctrl+C ends the session.") {
    const fs::path capture = test_dir() / "live-said.txt";
    fs::remove(capture);
    const pid_t session = fork();
    if (session == 0) {
        std::freopen(capture.c_str(), "w", stdout);
        dup2(fileno(stdout), 2);
        if (file_size_limit > 0) {
            const rlimit size{file_size_limit, file_size_limit};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        execl(VARNEL_SIM_PATH, VARNEL_SIM_PATH, "--live", "--port", port.c_str(), "--out",
              out.c_str(), first.empty() ? nullptr : first.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 3000 && !ended; ++i) {
        ended = waitpid(session, &status, WNOHANG) == session;
        if (read_text(capture).find(words) != std::string::npos &&
            !read_text(out / "live" / awaited).empty()) {
            break;
        }
        usleep(10000);
    }
    if (!ended) {
        kill(session, SIGTERM);
        waitpid(session, &status, 0);
    }
    said = read_text(capture);
    const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Ended as asked: 128 + SIGTERM, which says it was stopped, not that it failed.
    return !ended && exit_status == 128 + SIGTERM ? 0 : exit_status;
}
