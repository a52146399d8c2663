// A run whose files cannot be written in full says so, with exit status 4
// and the file's name; a reader that closes standard output costs the run
// none of its files.
#include "scenario/run_folder.h"
#include "scenario_support.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Runs `varnel-sim ARGUMENTS` through the shell with standard output sent
// where tail says (a redirection or a pipe) and standard error to a file,
// under a file-size limit (bytes; 0: none). Returns varnel-sim's own exit
// status, its standard error in errors.
int run_limited(std::uint64_t limit, const std::string& arguments, const std::string& tail,
                std::string& errors) {
    const fs::path capture = test_dir() / "varnel-sim-errors.txt";
    const std::string command = std::string(VARNEL_SIM_PATH) + no_progress(arguments) + arguments +
                                " 2>" + capture.string() + " " + tail + "; exit ${PIPESTATUS[0]}";
    const pid_t child = fork();
    if (child == 0) {
        if (limit > 0) {
            const rlimit size{limit, limit};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        execl("/bin/bash", "bash", "-c", command.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    errors = read_text(capture);
    fs::remove(capture);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(VarnelSimWrites, AFileThatCannotBeWrittenInFullFailsTheRunNamingIt) {
    std::string expects;
    for (int i = 0; i < 600; ++i) {
        expects += "expect text \"a text that is not on the screen, to fill the timeline\"\n";
    }
    struct Case {
        const char* what;
        std::uint64_t limit;
        const char* options;
        std::string scenario;
        std::string message; // after "cannot write OUT/run/"
    };
    const Case cases[] = {
        {"the trace past a size limit", 64 << 10, "", "wait 20s\n",
         "trace.txt: File too large; the run's files are not complete"},
        {"the timeline past a size limit", 64 << 10, "--trace-limit 0", "wait 50ms\n" + expects,
         "timeline.txt: File too large"},
        {"a picture past a size limit", 2 << 10, "--trace-limit 0", "wait 50ms\npicture a\n",
         "a.svg: File too large"},
        {"a PNG the converter could not write", 8 << 10, "--trace-limit 0",
         "wait 50ms\npicture a\n", "a.png: the converter failed"},
        {"a comparison's report past a size limit", 1 << 10, "--compare", "wait 50ms\n",
         "compare.html: File too large; the report is not complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = fresh_dir("writes");
        const fs::path file = write_file("run.scn", c.scenario);
        const bool compare = std::string(c.options) == "--compare";
        // --compare writes compare.html straight into --out.
        const fs::path folder = compare ? out / "run" : out;
        std::string errors;
        EXPECT_EQ(run_limited(c.limit,
                              std::string(c.options) + (compare ? " " VARNEL_PLUGIN_LIB : "") +
                                  " --out " + folder.string() + " " + file.string(),
                              ">/dev/null", errors),
                  4);
        EXPECT_NE(
            errors.find("varnel-sim: cannot write " + (out / "run").string() + "/" + c.message),
            std::string::npos)
            << errors;
    }
}

TEST(VarnelSimWrites, AClosedOrFullStandardOutputCostsTheRunNoneOfItsFiles) {
    const fs::path file = write_file("printed.scn", "wait 5s\npicture end\n");
    struct Case {
        const char* tail;
        int status;
        const char* message; // on standard error; empty: none
    };
    const Case cases[] = {
        {"| head -1 >/dev/null", 0, ""},
        {"| true", 0, ""},
        {">/dev/full", 4, "varnel-sim: cannot write the standard output: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        const fs::path out = fresh_dir("printed");
        std::string errors;
        EXPECT_EQ(run_limited(0, "--out " + out.string() + " " + file.string(), c.tail, errors),
                  c.status);
        EXPECT_EQ(errors, c.message[0] == '\0' ? "" : std::string(c.message) + "\n");
        const std::string timeline = read_text(out / "printed" / "timeline.txt");
        EXPECT_NE(timeline.find("== " + file.string() + ": passed, 0 expectations held"),
                  std::string::npos)
            << timeline;
        EXPECT_TRUE(fs::exists(out / "printed" / "end.svg"));
    }
}

// A live session's trace that could not be written in full is told as the
// write fails, and ends the session with status 4 naming it, as a batch run's
// does; its recording is still saved. The size limit leaves room for the copy
// of the plugin the session loads; the trace, growing in real time, passes it.
TEST(VarnelSimWrites, ALiveTraceThatCannotBeWrittenInFullEndsTheSessionWithStatus4) {
    const fs::path root = fresh_dir("live-writes");
    const fs::path first = write_file("long.scn", "wait 10m\n");
    const std::uint64_t limit = fs::file_size(VARNEL_PLUGIN_LIB) + (16 << 10);
    std::string said;
    EXPECT_EQ(play_live_session(root / "out", first, said, "0", "KORVAN.log", limit,
                                "the session's trace stops here"),
              4)
        << said;
    const std::string cannot = "varnel-sim: cannot write " +
                               (root / "out" / "live" / "trace.txt").string() +
                               ": File too large; the session's trace ";
    EXPECT_NE(said.find(cannot + "stops here\n"), std::string::npos) << said;
    EXPECT_NE(said.find(cannot + "is not complete\n"), std::string::npos) << said;
    EXPECT_NE(said.find("recording saved: "), std::string::npos) << said;
}
