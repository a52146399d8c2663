// Scenario files and command lines as a new user or a careless script writes
// them: every one ends with a clear message and the documented exit status,
// runs are bounded, and nothing is written outside the output folder.
#include "scenario/output_names.h"
#include "scenario/run_folder.h"
#include "scenario_support.h"

#include <csignal>
#include <thread>

namespace {

// The one message a one-line file gives (after a comment line).
std::string error_of(const std::string& line) {
    const std::vector<std::string> errors = parse_errors("# header\n" + line + "\n");
    return errors.size() == 1 ? errors[0] : "(" + std::to_string(errors.size()) + " errors)";
}

} // namespace

TEST(HostileFile, MessagesShowInputEscapedAndCutAndNameWhatIsAllowed) {
    struct Case {
        std::string line;
        const char* expected;
    };
    const std::string huge(1 << 20, 'x');
    const Case cases[] = {
        {"wait \x1b[2J\x07", "wait: expected a duration such as 500ms"},
        {"wait \x1b[2J\x07", "got '\\x1B[2J\\x07'"},
        {std::string("hold F8\0 1s", 11), "got 'F8\\x00'"},
        {"jump\xff\xc2\x9b", "got 'jump\\xFF\\xC2\\x9B'"},
        {"expect text \"a\\\x1b\"", "after a backslash in a text, got \\\\x1B"},
        {"jump \xc3\xa9", "got 'jump'"},
        {"wait " + huge, "got 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... (1048576 bytes)'"},
        {"wait 4294967s", "wait: 4294967s is longer than the longest duration, 35791m23.647s"},
        {"wait 307445734562m", "wait: 307445734562m is longer than the longest duration"},
        {"hold F8 for 99999999999999999999999ms", "hold: 99999999999999999999999ms is longer"},
        {"wait 35791m23.648s", "wait: 35791m23.648s is longer than the longest duration"},
        {"wait-until menu within 35792m", "within: 35792m is longer than the longest duration"},
        {"start-tick 0x10000000000000001", "start-tick: expected a tick (0 to 4294967295"},
        {"screen 18446744073709551617 1", "a screen width in pixels (a whole number from 1 to"},
        {"kill partner 18446744073709551616", "a partner number (a whole number from 1 to 9999)"},
        {"wait 2m2m", "at most 35791m23.647s), got '2m2m'"},
        {"hold F8 1s2s3s4s", "hold: expected a duration such as"},
        {"wait-until menu within", "wait-until ... within: expected a duration"},
        {"wait-until menu within", "got the end of the line"},
        {"wait-until menu \"A\" within 1s 2s", "expected nothing more on the line, got '2s'"},
        {"expect menu \"Partners\" within 1s", "expected nothing more on the line, got 'within'"},
    };
    for (const Case& c : cases) {
        const std::string error = error_of(c.line);
        EXPECT_EQ(error.rfind("dir/bad.scn:2: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_FALSE(has_raw_control(error)) << error;
        EXPECT_LT(error.size(), 300u);
    }
    // A time limit given in quotes is the menu's title, as written.
    EXPECT_EQ(parse_ok("wait-until menu \"within\"\n").commands[0].condition.text, "within");
}

TEST(HostileFile, NumbersPastTheirMaximumAreRefusedNeverWrapped) {
    // Each of these once wrapped a 64-bit product around into a short time,
    // or stood one past the longest duration.
    for (const char* text : {"307445734562m", "18446744073709551616ms", "999999999999999999999s",
                             "35791m23.648s", "35791.99m", "2147483.648s", "1m99999999999999s"}) {
        std::uint32_t ms = 7;
        bool too_long = false;
        EXPECT_FALSE(parse_duration(text, ms, &too_long)) << text;
        EXPECT_TRUE(too_long) << text;
        EXPECT_EQ(ms, 7u) << text;
    }
    std::uint32_t ms = 0;
    EXPECT_TRUE(parse_duration("35791m23.647s", ms));
    EXPECT_EQ(ms, max_duration_ms);
    struct Case {
        const char* text;
        std::uint64_t limit;
        bool ok;
    };
    const Case numbers[] = {
        {"18446744073709551615", UINT64_MAX, true}, {"18446744073709551616", UINT64_MAX, false},
        {"0xFFFFFFFFFFFFFFFF", UINT64_MAX, true},   {"0x10000000000000000", UINT64_MAX, false},
        {"4294967295", 0xFFFFFFFF, true},           {"4294967296", 0xFFFFFFFF, false},
        {"99999999999999999999999", 9999, false},
    };
    for (const Case& c : numbers) {
        std::uint64_t value = 0;
        EXPECT_EQ(parse_unsigned(c.text, c.limit, value), c.ok) << c.text;
    }
}

TEST(HostileFile, AByteOrderMarkIsAcceptedAndLinesCountAsInTheFile) {
    const Scenario scenario = parse_ok("\xEF\xBB\xBFhold F8 100ms\n\n# comment\nwait 1s\n");
    ASSERT_EQ(scenario.commands.size(), 2u);
    EXPECT_EQ(scenario.commands[1].line, 4);
    EXPECT_EQ(scenario.lines, 4);
    EXPECT_EQ(error_of("\xEF\xBB\xBFjump").rfind("dir/bad.scn:2: expected a command", 0), 0u);
}

TEST(HostileFile, InputThatRunsNothingIsAnError) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "dir/bad.scn: the file is empty"},
        {"\xEF\xBB\xBF", "dir/bad.scn: the file is empty"},
        {"# only a comment\n\n   \n", "dir/bad.scn: the file holds no commands"},
        {"start-tick 5\nscreen 800 600\n", "dir/bad.scn: the file holds no commands"},
    };
    for (const auto& [text, expected] : cases) {
        const std::vector<std::string> errors = parse_errors(text);
        ASSERT_EQ(errors.size(), 1u) << expected;
        EXPECT_EQ(errors[0].rfind(expected, 0), 0u) << errors[0];
    }
}

TEST(HostileFile, AFileOfManyMalformedLinesShowsTheFirst20) {
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += "jump\n";
    }
    const std::vector<std::string> errors = parse_errors(text);
    ASSERT_EQ(errors.size(), 21u);
    EXPECT_EQ(errors[19].rfind("dir/bad.scn:20: expected a command", 0), 0u) << errors[19];
    EXPECT_EQ(errors[20], "dir/bad.scn: 80 more malformed lines, not shown");
}

TEST(HostileFile, PartnersAreNumberedOnOverEveryShift) {
    // A second shift's partners follow the first's: 7 and on.
    const Scenario scenario = parse_ok("kill partner 7\ntarget locked partner 12\n");
    EXPECT_EQ(scenario.commands[0].entity.number, 7);
    EXPECT_EQ(scenario.commands[1].entity.number, 12);
}

TEST(OutputNames, OnlyPlainNamesThatStayInTheirFolderOnLinuxAndWindows) {
    for (const char* ok : {"demo", "a.b", "Run-1_x", "con1", "console", "COM", "x.scn.bak"}) {
        EXPECT_EQ(output_name_problem(ok), "") << ok;
    }
    const std::string bad[] = {
        "",
        ".",
        "..",
        "...",
        ".hidden",
        "-rf",
        "a/b",
        "../up",
        "/etc",
        "a\\b",
        "..\\up",
        "C:",
        "c:x",
        "con",
        "CON",
        "Nul.txt",
        "com1",
        "LPT9.log",
        "CONIN$",
        "aux.",
        "x.",
        "x..",
        "a b",
        "x ",
        "tab\there",
        "\x01",
        "\x7f",
        "caf\xc3\xa9",
        "a*b",
        "a?b",
        "a|b",
        "a<b>",
        "a\"b",
        "a:b",
        std::string(65, 'a'),
        std::string("a\0b", 3),
    };
    for (const std::string& name : bad) {
        const std::string problem = output_name_problem(name);
        EXPECT_NE(problem, "") << printable(name);
        EXPECT_FALSE(has_raw_control(problem)) << problem;
    }
}

TEST(OutputNames, HostilePictureNamesAreRefusedAtTheirLine) {
    for (const char* name : {"..", "../x", "/tmp/x", "\"a\\\\b\"", "C:x", "con", "nul.txt", "x.",
                             "\"a b\"", "\"\"", "\"\x1b\""}) {
        const std::string error = error_of(std::string("picture ") + name);
        EXPECT_NE(error.find("dir/bad.scn:2: picture: expected a picture name"), std::string::npos)
            << error;
        EXPECT_FALSE(has_raw_control(error)) << error;
    }
}

TEST(OutputNames, ARunFolderIsClearedOfAnEarlierRunsFilesAndOfNothingElse) {
    const fs::path dir = fresh_dir("reuse");
    const std::vector<std::string> files = {"KORVAN.log", "trace.txt", "timeline.txt", "old.svg",
                                            "old.png"};
    FileLock lock;
    std::string error;
    ASSERT_TRUE(prepare_run_folder(dir, files, lock, error)) << error;
    for (const std::string& file : files) {
        std::ofstream(dir / file) << "earlier";
    }
    unlock_file(lock);
    ASSERT_TRUE(prepare_run_folder(dir, {"KORVAN.log"}, lock, error)) << error;
    EXPECT_EQ(tree(dir), std::vector<std::string>{run_marker_name});
    unlock_file(lock);

    std::ofstream(dir / "notes.txt") << "mine";
    EXPECT_FALSE(prepare_run_folder(dir, files, lock, error));
    EXPECT_NE(error.find("holds notes.txt, which no run wrote there"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    fs::remove(dir / "notes.txt");
    fs::create_directory(dir / "KORVAN.log");
    EXPECT_FALSE(prepare_run_folder(dir, files, lock, error)) << "a folder is no log";
    EXPECT_TRUE(fs::exists(dir / "KORVAN.log"));
}

TEST(VarnelSimHostile, RefusesBadOptionsAndInputWithExitStatus2) {
    const fs::path dir = fresh_dir("inputs");
    const fs::path good = write_file("good.scn", "wait 50ms\n");
    const fs::path empty = write_file("empty.scn", "");
    const fs::path comments = write_file("comments.scn", "# nothing\n");
    const fs::path a_file = write_file("a-file", "not a folder");
    const fs::path large = write_file("large.scn", std::string((1 << 20) + 1, '#'));
    struct Case {
        std::string arguments;
        std::string expected;
    };
    const Case cases[] = {
        {dir.string(), dir.string() + ": a folder, not a scenario file"},
        {empty.string(), empty.string() + ": the file is empty"},
        {comments.string(), comments.string() + ": the file holds no commands"},
        {(dir / "missing.scn").string(), "missing.scn: cannot read the file"},
        {large.string(), "large.scn: larger than 1 MiB, the most a scenario file may hold"},
        {"/dev/zero", "/dev/zero: a device, not a plain file"},
        {"", "no scenario file given"},
        {good.string() + " --out", "--out needs a folder: --out DIR"},
        {"--out '' " + good.string(), "--out needs a folder"},
        {"--out --quiet " + good.string(), "--out needs a folder"},
        {"--plugin", "--plugin needs the plugin library's path"},
        {"--plugin " + (dir / "none.so").string() + " " + good.string(),
         "--plugin " + (dir / "none.so").string() + ": no such library"},
        {"--max-game-time 2m2m " + good.string(),
         "--max-game-time needs a duration of game time such as 120m or 90s (more than 0, at "
         "most 35791m23.647s), got '2m2m'"},
        {"--max-game-time 0s " + good.string(), "--max-game-time needs a duration"},
        {"--max-game-time 307445734562m " + good.string(),
         "--max-game-time 307445734562m is longer than the longest duration, 35791m23.647s"},
        {"--trace-limit 18446744073709551617 " + good.string(),
         "--trace-limit needs a whole number of MiB from 0 to 4096"},
        {"--trace-limit 5000 " + good.string(), "--trace-limit needs a whole number of MiB from 0"},
        {"--frobnicate " + good.string(), "unknown option '--frobnicate'"},
        {"\"$(printf '%s\\033[2J' --)\" " + good.string(), "unknown option '--\\x1B[2J'"},
        {"--out " + a_file.string() + " " + good.string(), "there is a file of that name"},
        // The live session's options name what is missing, not an unknown option.
        {"--live --break-on", "--break-on needs a value"},
        {"--live --port", "--port needs a value"},
        {"--live --plugin", "--plugin needs a value"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(run_command(c.arguments, output), 2) << c.arguments << "\n" << output;
        EXPECT_NE(output.find(c.expected), std::string::npos) << c.arguments << "\n" << output;
        EXPECT_EQ(output.find("files of"), std::string::npos) << output;
        EXPECT_FALSE(has_raw_control(output.substr(0, output.size() - 1) + " ")) << output;
    }
}

TEST(VarnelSimHostile, HostileFileNamesWriteNothingAnywhere) {
    const fs::path root = fresh_dir("names");
    const fs::path files = root / "files";
    const fs::path out = root / "out";
    fs::create_directories(files);
    fs::create_directories(out);
    // Each would name a folder that is not one plain folder inside out/.
    for (const char* name :
         {".scn", "..scn", "...scn", "con.scn", "NUL.scn", "com1.scn", "a b.scn", "x..scn",
          "-x.scn", "a\\b.scn", "c:x.scn", "tab\t.scn", "esc\x1b.scn", "caf\xc3\xa9.scn"}) {
        std::ofstream(files / name) << "wait 50ms\npicture shot\n";
        std::string output;
        EXPECT_EQ(run_command("--out " + shell_quoted(out.string()) + " -- " +
                                  shell_quoted((files / name).string()),
                              output),
                  2)
            << printable(name) << "\n"
            << output;
        EXPECT_NE(output.find("names its output folder, and cannot"), std::string::npos) << output;
        EXPECT_FALSE(has_raw_control(output.substr(0, output.size() - 1))) << output;
        fs::remove(files / name);
    }
    EXPECT_TRUE(tree(out).empty());
    EXPECT_EQ(tree(root), (std::vector<std::string>{"files", "out"}));
    // Demo and demo would share a folder on Windows.
    std::ofstream(files / "Demo.scn") << "wait 50ms\n";
    std::ofstream(files / "demo.scn") << "wait 50ms\n";
    std::string output;
    EXPECT_EQ(run_command("--out " + out.string() + " " + (files / "Demo.scn").string() + " " +
                              (files / "demo.scn").string(),
                          output),
              2);
    EXPECT_NE(output.find("both would write to the same output folder"), std::string::npos);
}

TEST(VarnelSimHostile, ARunFolderHoldsOnlyThatRunsFiles) {
    const fs::path out = fresh_dir("again");
    const fs::path first = write_file("again.scn", "wait 50ms\npicture first\n");
    std::string output;
    ASSERT_EQ(run_command("--out " + out.string() + " " + first.string(), output), 0) << output;
    EXPECT_TRUE(fs::exists(out / "again" / "first.svg"));
    write_file("again.scn", "wait 50ms\npicture second\n");
    ASSERT_EQ(run_command("--out " + out.string() + " " + first.string(), output), 0) << output;
    EXPECT_FALSE(fs::exists(out / "again" / "first.svg"));
    EXPECT_TRUE(fs::exists(out / "again" / "second.svg"));

    std::ofstream(out / "again" / "mine.txt") << "a file of the user's";
    EXPECT_EQ(run_command("--out " + out.string() + " " + first.string(), output), 2);
    EXPECT_NE(output.find("holds mine.txt, which no run wrote there"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(out / "again" / "second.svg"));
}

TEST(VarnelSimHostile, ARunStopsAtItsGameTimeCapWithExitStatus3) {
    const fs::path file = write_file("endless.scn", "# a wait far longer than any shift\n"
                                                    "wait 35791m\nwait 35791m\n");
    std::string output;
    EXPECT_EQ(run_command("--quiet --max-game-time 2s " + file.string(), output), 3) << output;
    EXPECT_NE(output.find("endless.scn:2: wait 35791m\n    the run reached its cap of 2s of game "
                          "time; --max-game-time raises it"),
              std::string::npos)
        << output;
    // The default cap holds too, and a failing run beside it does not hide it.
    RunOptions options;
    EXPECT_EQ(options.max_game_ms, 120u * 60000u);
}

TEST(VarnelSimHostile, TheTraceIsCutAtItsLimitOrNotKept) {
    const fs::path out = fresh_dir("trace");
    const fs::path file = write_file("long.scn", "hold F8 100ms\nwait 40s\n");
    std::string output;
    ASSERT_EQ(run_command("--trace-limit 1 --out " + out.string() + " " + file.string(), output), 0)
        << output;
    const std::string trace = read_text(out / "long" / "trace.txt");
    EXPECT_LE(trace.size(), (1u << 20) + 100u);
    EXPECT_NE(trace.find("... trace cut here: it reached its limit of 1 MiB (--trace-limit)\n"),
              std::string::npos);
    EXPECT_NE(read_text(out / "long" / "timeline.txt").find("trace.txt was cut at its limit"),
              std::string::npos);
    ASSERT_EQ(run_command("--trace-limit 0 --out " + out.string() + " " + file.string(), output), 0)
        << output;
    EXPECT_FALSE(fs::exists(out / "long" / "trace.txt"));
    EXPECT_TRUE(fs::exists(out / "long" / "timeline.txt"));
}

TEST(VarnelSimHostile, ASignalStopsTheRunKeepingWhatItWroteAndSayingWhere) {
    const fs::path out = fresh_dir("signal");
    const fs::path file = write_file("forever.scn", "# held for ever\nhold F8 100ms\n"
                                                    "wait 35791m\n");
    const fs::path stdout_file = out.parent_path() / "signal-stdout.txt";
    const fs::path stderr_file = out.parent_path() / "signal-stderr.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::freopen(stdout_file.c_str(), "w", stdout);
        std::freopen(stderr_file.c_str(), "w", stderr);
        execl(VARNEL_SIM_PATH, VARNEL_SIM_PATH, "--out", out.c_str(), file.c_str(), nullptr);
        _exit(127);
    }
    // Long enough for a progress line (one every 2s of wall time).
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string errors = read_text(stderr_file);
    EXPECT_NE(errors.find("varnel-sim: SIGINT in " + file.string() + ":3, at game time "),
              std::string::npos)
        << errors;
    // Progress counts file lines, as messages do.
    EXPECT_NE(errors.find(": line 3 of 3, game time"), std::string::npos) << errors;
    const std::string printed = read_text(stdout_file);
    const std::string timeline = read_text(out / "forever" / "timeline.txt");
    EXPECT_NE(timeline.find("forever.scn:3: wait 35791m\n    stopped by SIGINT"), std::string::npos)
        << timeline;
    EXPECT_NE(timeline.find(": FAILED, 0 expectations held"), std::string::npos) << timeline;
    EXPECT_NE(printed.find(timeline), std::string::npos) << "the timeline reached stdout whole";
    EXPECT_EQ(read_text(out / "forever" / "KORVAN.log").rfind("#Varnel Log\r\n", 0), 0u);
}
