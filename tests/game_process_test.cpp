// varnel-sim plays each game in a process of its own: a build that crashes,
// spins or throws in its F9 handler ends with status 5 and a report that
// names what happened, the frame, the script, the native calls and the
// plugin's own source line, and the run's files hold everything up to it.
#include "scenario_support.h"

#include <string>

namespace {

constexpr int exit_plugin_fault = 5;

struct Slip {
    const char* name;
    const char* plugin;
    const char* options;
    const char* what; // the report's first line
};

// Under the sanitizers the null write is theirs to catch: they print their
// report and the game process adds where it was.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* null_write = "FAULT: SIGABRT (abort; a sanitizer's report above";
#else
constexpr const char* null_write = "FAULT: SIGSEGV (segmentation fault) at address";
#endif

const Slip slips[] = {
    {"crash", VARNEL_CRASH_PLUGIN, "", null_write},
    {"hang", VARNEL_HANG_PLUGIN, "--watchdog 1s ",
     "FAULT: hang: a script did not yield within the watchdog's 1s of wall time"},
    {"throw", VARNEL_THROW_PLUGIN, "", "FAULT: exception std::runtime_error: spotlight wiring"},
};

std::string last_line(const std::string& text) {
    const std::size_t end = text.size() - 1;
    return text.substr(text.rfind('\n', end - 1) + 1);
}

} // namespace

TEST(GameProcess, TheGoodBuildPlaysTheSameScenario) {
    std::string output;
    EXPECT_EQ(run_command("--quiet --plugin " + std::string(VARNEL_PLUGIN_LIB) + " " +
                              VARNEL_FAULT_SCENARIO,
                          output),
              0)
        << output;
}

TEST(GameProcess, ASlipInAScriptIsReportedWithWhereItHappened) {
    for (const Slip& slip : slips) {
        SCOPED_TRACE(slip.name);
        const fs::path out = test_dir() / (std::string("out-") + slip.name);
        std::string output;
        const int status = run_command(std::string(slip.options) + "--out " + out.string() +
                                           " --plugin " + slip.plugin + " " + VARNEL_FAULT_SCENARIO,
                                       output);
        EXPECT_EQ(status, exit_plugin_fault) << output;
        EXPECT_NE(output.find(slip.what), std::string::npos) << output;
        // The script by its name and its registered function; the plugin's
        // own frame with its source line.
        EXPECT_NE(output.find("script: keybind, registered as "), std::string::npos) << output;
        EXPECT_NE(output.find("keybind_script"), std::string::npos) << output;
        EXPECT_NE(output.find("toggle_spotlight() at "), std::string::npos) << output;
        EXPECT_NE(output.find("src/duty/keybinds.cpp:"), std::string::npos) << output;
        EXPECT_NE(output.find("last 20 native calls:\n"), std::string::npos) << output;
        // The calls read as the live page lists them, by the game's kinds:
        // the player as a handle, the wanted level a number, booleans and
        // floats as such; no raw slots.
        EXPECT_NE(output.find("last native that returned: s2 get_player_wanted_level(0x0) -> 0\n"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find(" s2 get_player_wanted_level(0x0) -> 0\nbacktrace:\n"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find(" s2 set_text_centre(true)\n"), std::string::npos) << output;
        EXPECT_NE(output.find(" s2 set_text_scale(0.25, 0.27)\n"), std::string::npos) << output;
        const std::size_t calls_end = output.find("backtrace:\n");
        EXPECT_EQ(output.substr(0, calls_end).find("0x0000000000000000"), std::string::npos)
            << output;

        const fs::path files = out / "spotlight";
        const std::string timeline = read_text(files / "timeline.txt");
        const std::size_t report = timeline.find(slip.what);
        ASSERT_NE(report, std::string::npos) << timeline;
        EXPECT_NE(timeline.find("key F9 down"), std::string::npos);
        EXPECT_EQ(timeline.find("== ", report), std::string::npos) << "the report ends it";
        EXPECT_TRUE(timeline.ends_with("\n"));

        // The trace goes up to the frame of the fault, in whole lines.
        const std::size_t frame_at = timeline.find("\nframe ", report);
        ASSERT_NE(frame_at, std::string::npos) << timeline;
        const std::string frame =
            timeline.substr(frame_at + 7, timeline.find(',', frame_at) - frame_at - 7);
        const std::string trace = read_text(files / "trace.txt");
        ASSERT_TRUE(trace.ends_with("\n"));
        EXPECT_TRUE(last_line(trace).starts_with(frame + " "))
            << frame << " / " << last_line(trace);
        EXPECT_NE(read_text(files / "KORVAN.log").find("KEYBIND: KP0070\r\n"), std::string::npos);
    }
}

// SIGTERM ends the tool even while the plugin spins, with the watchdog off:
// the game process is stopped, and killed when it does not stop (a tool that
// ignored the signal would be killed 10 s later, status 137).
TEST(GameProcess, SigtermEndsARunWhoseScriptSpins) {
    const int status =
        std::system(("timeout --preserve-status -k 10 -s TERM 2 " + std::string(VARNEL_SIM_PATH) +
                     " --no-progress --quiet --watchdog 0 --plugin " + VARNEL_HANG_PLUGIN + " " +
                     VARNEL_FAULT_SCENARIO + " >/dev/null 2>&1")
                        .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
}

// A live session ends on SIGTERM within a second even while its plugin
// spins (it would be killed a second later, status 137), and saves its
// recording whole: the first file, the spinning F9 and all.
TEST(GameProcess, ALiveSessionEndsOnSigtermWhileItsPluginSpinsAndKeepsItsRecording) {
    const fs::path out = test_dir() / "live-spinning";
    fs::remove_all(out);
    const int status =
        std::system(("timeout --preserve-status -k 1 -s TERM 3 " + std::string(VARNEL_SIM_PATH) +
                     " --live --port 0 --watchdog 0 --out " + out.string() + " --plugin " +
                     VARNEL_HANG_PLUGIN + " " + VARNEL_FAULT_SCENARIO + " >/dev/null 2>&1")
                        .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
    std::vector<std::string> saved;
    for (const std::string& name : tree(out)) {
        if (name.rfind("live-", 0) == 0 && name.size() > 4 &&
            name.substr(name.size() - 4) == ".scn") {
            saved.push_back(name);
        }
    }
    ASSERT_EQ(saved.size(), 1u) << testing::PrintToString(tree(out));
    EXPECT_NE(read_text(out / saved.front()).find("hold F9 200ms\n"), std::string::npos);
}

// A build that is no library, or one cut short as while the linker still
// writes it, is refused before anything runs, in batch and compare alike:
// mapping it would end the process with SIGBUS.
TEST(GameProcess, ALibraryCutShortOrForeignIsRefusedBeforeAnyRun) {
    const std::string library = read_text(VARNEL_PLUGIN_LIB);
    ASSERT_GT(library.size(), 4096u);
    struct Build {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Build builds[] = {
        {"cut.so", library.substr(0, library.size() / 2), "is cut short ("},
        {"headers-only.so", library.substr(0, 100), "is cut short ("},
        {"text.so", "not a library\n", "is not a 64-bit shared library"},
    };
    for (const Build& build : builds) {
        SCOPED_TRACE(build.name);
        const fs::path path = write_file(build.name, build.bytes);
        const fs::path out = test_dir() / "out-refused";
        for (const std::string& mode : {"--out " + out.string() + " --plugin " + path.string(),
                                        "--compare " + path.string() + " --out " + out.string()}) {
            std::string output;
            EXPECT_EQ(run_command(mode + " " + VARNEL_FAULT_SCENARIO, output), 2) << output;
            EXPECT_NE(output.find(build.reason), std::string::npos) << output;
            EXPECT_FALSE(fs::exists(out)) << "nothing ran: " << output;
        }
    }
}

// In --compare each build plays in a game process: a build that crashes
// where the other does not is a difference, with its report on its side.
TEST(GameProcess, ACrashInOneBuildIsADifferenceInCompare) {
    const fs::path out = test_dir() / "out-compare";
    std::string output;
    EXPECT_EQ(run_command(std::string("--compare ") + VARNEL_PLUGIN_LIB + " --plugin " +
                              VARNEL_CRASH_PLUGIN + " " + VARNEL_FAULT_SCENARIO + " --out " +
                              out.string(),
                          output),
              1)
        << output;
    EXPECT_NE(output.find("  new build: FAULT: "), std::string::npos) << output;
    EXPECT_EQ(output.find("  old build: FAULT: "), std::string::npos) << output;
    const std::string report = read_text(out / "compare.html");
    EXPECT_NE(report.find("The new build crashed or stopped answering"), std::string::npos);
    EXPECT_NE(report.find("toggle_spotlight() at "), std::string::npos);
}

// What the plugin logs after its last frame (here as it is unloaded) is
// compared as its frames are: two builds that differ only there differ.
TEST(GameProcess, ALogLineAfterTheLastFrameIsComparedToo) {
    const std::string scenario = write_file("closing.scn", "wait 100ms\n").string();
    const struct {
        const char* what;
        const char* new_build;
        int status;
    } cases[] = {
        {"the same build", VARNEL_CLOSING_OLD_PLUGIN, 0},
        {"another closing line", VARNEL_CLOSING_NEW_PLUGIN, 1},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        std::string output;
        EXPECT_EQ(run_command(std::string("--compare ") + VARNEL_CLOSING_OLD_PLUGIN + " --plugin " +
                                  one.new_build + " " + scenario + " --out " +
                                  (test_dir() / "out-closing").string(),
                              output),
                  one.status)
            << output;
        EXPECT_EQ(output.find("after the last frame: the native calls or the log lines differ") !=
                      std::string::npos,
                  one.status == 1)
            << output;
    }
}

// The game's scratch folder is the parent's: it goes whatever ends the game
// process (a hang killed by the watchdog, a stop signal while a script
// spins), in batch and compare alike.
TEST(GameProcess, NoScratchFolderOutlivesAGameProcess) {
    struct Case {
        const char* what;
        std::string arguments;
        int status;
        int term_after_s = 3; // a sanitizer build under load takes its time
    };
    const std::string hang = VARNEL_HANG_PLUGIN;
    const std::string scenario = VARNEL_FAULT_SCENARIO;
    const Case cases[] = {
        {"batch, a hang", "--no-progress --watchdog 1s --plugin " + hang + " " + scenario, 5, 30},
        {"batch, SIGTERM while it spins",
         "--no-progress --watchdog 0 --plugin " + hang + " " + scenario, 143},
        {"live, SIGTERM while it spins",
         "--live --port 0 --watchdog 0 --plugin " + hang + " " + scenario, 143},
        {"compare, SIGTERM while it spins",
         "--compare " + std::string(VARNEL_PLUGIN_LIB) + " --plugin " + hang + " " + scenario +
             " --out " + (test_dir() / "out-compare-stopped").string(),
         143},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path tmp = test_dir() / "tmp";
        fs::remove_all(tmp);
        fs::create_directories(tmp);
        const int status =
            std::system(("TMPDIR=" + tmp.string() + " timeout --preserve-status -s TERM " +
                         std::to_string(c.term_after_s) + " " + VARNEL_SIM_PATH + " " +
                         c.arguments + " >/dev/null 2>&1")
                            .c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(tree(tmp), std::vector<std::string>{});
    }
}

// No temporary folder is the machine's fault, and said so, naming it.
TEST(GameProcess, AMissingTemporaryFolderIsNamedAsSuch) {
    const std::string missing = (test_dir() / "no-such-tmp").string();
    std::string output;
    const int status = std::system(("TMPDIR=" + missing + " " + VARNEL_SIM_PATH +
                                    " --no-progress --quiet " + VARNEL_FAULT_SCENARIO + " > " +
                                    (test_dir() / "tmp-output.txt").string() + " 2>&1")
                                       .c_str());
    output = read_text(test_dir() / "tmp-output.txt");
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("temporary folder"), std::string::npos) << output;
    EXPECT_NE(output.find("TMPDIR"), std::string::npos) << output;
}
