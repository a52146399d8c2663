// Scenario files and the varnel-sim command, seen from outside: what a file
// is read as, what a run reports, and what the command prints and returns.
#include "scenario_support.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// From the officer menu on: back out of the duty menus, taking what each
// offers first, and wait until the shift has started.
constexpr const char* on_duty_backing_out_of_the_menus =
    "press BACK\n"
    "wait-until menu \"Partners\" within 2s\n"
    "press BACK\n"
    "wait-until menu \"Select Vehicle\" within 2s\n"
    "press BACK\n"
    "wait 2.5s\n";

// One text of an SVG picture as it stands in the markup, with character entities left undecoded,
// and the x and y read from the translate( before it.
struct SvgText {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
};

// Each text of a picture with the place its group is translated to.
std::vector<SvgText> svg_texts(const fs::path& file) {
    // A picture that does not exist leaves the stream empty and so gives no texts; the caller
    // notices because the text it looks for is then found zero times.
    std::ifstream in(file);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string svg = content.str();
    std::vector<SvgText> texts;
    // Each translate( is paired with the next </text> after it, so this relies on a translated
    // group holding one text. A group without a text would be given the text of the group that
    // follows.
    for (std::size_t at = svg.find("translate("); at != std::string::npos;
         at = svg.find("translate(", at + 1)) {
        SvgText text;
        // 10 is the length of "translate(", and 40 characters leave room for both numbers. They
        // must be separated by white space: "translate(5 12.6)" gives 5 and 12.6, while a comma
        // would stop the read of y.
        std::istringstream numbers(svg.substr(at + 10, 40));
        numbers >> text.x >> text.y;
        const std::size_t end = svg.find("</text>", at);
        // The last '>' before </text> closes the opening tag, so the text begins one character
        // after it: "<text>K9</text>" gives "K9".
        const std::size_t start = svg.rfind('>', end) + 1;
        text.text = svg.substr(start, end - start);
        texts.push_back(text);
    }
    return texts;
}

} // namespace

TEST(ScenarioFile, ReadsCommandsWithTheirValues) {
    // The settings at the top and the commands go to different places: start-tick, screen and
    // canvas fill fields of the scenario, and the remaining seven lines become commands 0 to 6 in
    // the order written.
    const Scenario scenario = parse_ok("start-tick 0xFFFFF000   # near the wrap\n"
                                       "screen 1280 720\n"
                                       "canvas 1366 768\n"
                                       "\n"
                                       "hold F8 for 1m30.5s\n"
                                       "press numpad2\n"
                                       "down 0x20\n"
                                       "wait-until menu \"Partners\" on \"None\" within 2s\n"
                                       "expect not log \"CALLOUT: C1_0010\"\n"
                                       "target free-aim partner 2\n"
                                       "model unavailable POLICE s_m_y_cop_01\n");
    // This start is 0x1000 = 4096 ms before a 32-bit tick count wraps to 0, and has to be kept
    // unsigned to survive.
    EXPECT_EQ(scenario.start_tick, 0xFFFFF000u);
    EXPECT_EQ(scenario.screen_w, 1280);
    EXPECT_EQ(scenario.screen_h, 720);
    EXPECT_EQ(scenario.canvas_w, 1366);
    EXPECT_EQ(scenario.canvas_h, 768);
    // An assertion that ends the test, since the checks below index the list up to 5. The model
    // line, command 6, is covered by this count alone.
    ASSERT_EQ(scenario.commands.size(), 7u);
    EXPECT_EQ(scenario.commands[0].line, 5);
    // Keys are stored as Windows virtual-key codes: F8 is 0x77 and numpad 2 is 0x62. The down
    // command gives its code directly, as 0x20.
    EXPECT_EQ(scenario.commands[0].key, 0x77);
    // 1m30.5s is 60000 + 30500 ms.
    EXPECT_EQ(scenario.commands[0].ms, 90500u);
    EXPECT_EQ(scenario.commands[1].key, 0x62);
    // The press line names no duration, so this is the default time a pressed key is held.
    EXPECT_EQ(scenario.commands[1].ms, 150u);
    EXPECT_EQ(scenario.commands[2].key, 0x20);
    const Command& wait = scenario.commands[3];
    EXPECT_EQ(wait.ms, 2000u);
    EXPECT_EQ(wait.condition.kind, Condition::Kind::menu);
    EXPECT_EQ(wait.condition.text, "Partners");
    EXPECT_EQ(wait.condition.row, "None");
    // The "not" becomes a flag of the condition and leaves the text as it would be without it.
    EXPECT_TRUE(scenario.commands[4].condition.negated);
    EXPECT_EQ(scenario.commands[4].condition.text, "CALLOUT: C1_0010");
    EXPECT_TRUE(scenario.commands[5].free_aim);
    EXPECT_EQ(scenario.commands[5].entity.number, 2);
    EXPECT_EQ(scenario.commands[5].source, "target free-aim partner 2");
}

TEST(ScenarioFile, ReadsDurationsAsWholeMillisecondsOfGameTime) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t ms;
    };
    // 0.0005s is half a millisecond and is rounded up to 1. The longest duration is 0x7FFFFFFF ms,
    // reached in two ways: 2147483647ms, and 35791m23.647s, which is 35791 x 60000 + 23647. One
    // millisecond more is refused in both forms, as is a number without a unit.
    const Case cases[] = {
        {"250ms", true, 250},
        {"2s", true, 2000},
        {"1.5s", true, 1500},
        {"0.016s", true, 16},
        {"2m", true, 120000},
        {"1m30s", true, 90000},
        {"1m0.5s", true, 60500},
        {"0.0005s", true, 1},
        {"2147483647ms", true, 0x7FFFFFFF},
        {"2147483648ms", false, 0},
        {"1.5", false, 0},
        {"s", false, 0},
        {".s", false, 0},
        {"5ms3", false, 0},
        {"1h", false, 0},
        {"-1s", false, 0},
        // Each unit once, largest first.
        {"1m30s500ms", true, 90500},
        {"2s250ms", true, 2250},
        {"2m2m", false, 0},
        {"1s2s3s4s", false, 0},
        {"30s1m", false, 0},
        {"500ms1s", false, 0},
        {"1s1s", false, 0},
        {"35791m23.647s", true, 0x7FFFFFFF},
        {"35791m23.648s", false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t ms = 0;
        EXPECT_EQ(parse_duration(c.text, ms), c.ok) << c.text;
        // On a refusal only the return value counts; the 0 in those cases is a filler that nothing
        // compares.
        if (c.ok) {
            EXPECT_EQ(ms, c.ms) << c.text;
        }
    }
}

TEST(ScenarioFile, RejectsMalformedLinesWithFileLineAndWhatWasExpected) {
    struct Case {
        const char* line;
        const char* expected;
    };
    // Each expected text is a piece of the message, so its wording around that piece may change
    // freely. In "wait 2 s" the space splits the duration into two words, which is why the message
    // complains of '2' alone.
    const Case cases[] = {
        {"hold F13 1s", "hold: expected a key: F8 F9"},
        {"hold F8", "hold: expected a duration such as 500ms"},
        {"hold F8 10", "hold: expected a duration"},
        {"wait 2 s", "wait: expected a duration such as 500ms, 2s, 1.5s or 1m30s (each unit once, "
                     "largest first; at most 35791m23.647s), got '2'"},
        {"wait 2s now", "wait: expected nothing more on the line, got 'now'"},
        {"wait-until menu \"Partners\" within soon", "wait-until ... within: expected a duration"},
        {"wait-until", "wait-until: expected a condition: log, menu"},
        {"expect log", "expect: expected the log text in quotes, got the end of the line"},
        {"expect wanted 6", "expect: expected a wanted level (a whole number from 0 to 5)"},
        {"expect player sleeping", "expect: expected dead or alive, got 'sleeping'"},
        {"expect text \"unclosed", "expected a closing \" for the text"},
        {"kill partner 0", "kill: expected a partner number (a whole number from 1 to 9999)"},
        {"delete player", "delete: expected subject, subject-vehicle or partner N"},
        {"model unavailable POLICE9", "model: expected a model name the game knows"},
        {"target subject", "target: expected locked, free-aim or none, got 'subject'"},
        {"picture ../x", "picture: expected a picture name"},
        {"screen 1920", "screen: expected a screen height in pixels"},
        {"canvas 1920 0", "canvas: expected a canvas height in pixels (a whole number from 1 to"},
        {"jump", "expected a command (start-tick, screen, canvas, hold"},
    };
    for (const Case& c : cases) {
        // The comment line in front puts the malformed line second, so the check for ":2: " below
        // also proves that comment lines are counted.
        const std::vector<std::string> errors = parse_errors(std::string("# header\n") + c.line);
        // Exactly one message for each bad line. A different count ends the whole test here,
        // before errors[0] is read from a list that may be empty, and the later cases are not
        // tried.
        ASSERT_EQ(errors.size(), 1u) << c.line;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(errors[0].rfind("dir/bad.scn:2: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    }
}

TEST(ScenarioFile, ReportsEveryMalformedLineAndStartTickOnlyAtTheTop) {
    const std::vector<std::string> errors =
        parse_errors("wait 1s\nstart-tick 5\nwait 1s\npress F99\n");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("dir/bad.scn:2: start-tick: must come before", 0), 0u);
    EXPECT_EQ(errors[1].rfind("dir/bad.scn:4: press: expected a key", 0), 0u);
}

TEST(ScenarioRun, AWaitUntilThatNeverComesFailsAtItsLimit) {
    std::string timeline;
    const RunResult result = run_text("wait 1s\n"
                                      "wait-until menu \"Nowhere\" within 2s\n"
                                      "expect log \"never reached\"\n",
                                      timeline);
    EXPECT_FALSE(result.passed);
    ASSERT_EQ(result.failures.size(), 1u);
    // Waits last whole frames: 1000 / 16 = 62.5 is rounded up to 63 frames, or 1008 ms, which is
    // where the second wait begins. Its 2000 ms are exactly 125 frames, so it gives up at 3008 ms.
    EXPECT_EQ(result.failures[0], "ok.scn:2: wait-until menu \"Nowhere\" within 2s\n"
                                  "    not seen within 2s (waited from 0:01.008 to 0:03.008); "
                                  "the game shows no menu on screen");
    // The run stops there: one second, then two, in whole frames of 16 ms.
    EXPECT_EQ(result.game_ms, 3008u);
    EXPECT_NE(timeline.find("the run stops here"), std::string::npos);
}

TEST(ScenarioRun, AFailedExpectationTellsWhatTheGameShowsAndTheRunGoesOn) {
    std::string timeline;
    const RunResult result = run_text("expect status\n"
                                      "wait 100ms\n"
                                      "expect log \"#Varnel Log\"\n"
                                      "expect log \"#Varnel Log\"\n",
                                      timeline);
    // Of the three expectations the first and the last fail. The status is asked for before any
    // wait, and the run still reaches the log lines after that failure.
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_NE(result.failures[0].find("ok.scn:1: expect status\n    the game shows no status line"),
              std::string::npos);
    // Log texts match in order: the header is written only once.
    EXPECT_NE(result.failures[1].find("ok.scn:4: "), std::string::npos);
    EXPECT_EQ(result.expectations_held, 1);
}

TEST(ScenarioRun, TheTimelineTellsMenusOpenedMovedAndClosed) {
    std::string timeline;
    // One press of NUMPAD8 takes the highlight from "Male LSPD", where the menu opens, to "K9",
    // and NUMPAD0 then closes the menu on that row and brings up the next one. Each wait-until
    // keeps a key from being pressed before the menu is ready for it.
    const RunResult result = run_text("hold F8 100ms\n"
                                      "wait-until menu \"Select Officer\" within 5s\n"
                                      "press NUMPAD8\n"
                                      "wait-until highlight \"K9\" within 1s\n"
                                      "press NUMPAD0\n"
                                      "wait-until menu \"Partners\" within 3s\n",
                                      timeline);
    EXPECT_TRUE(result.passed) << timeline;
    // Each piece is searched for from the start of the timeline, so this proves that all were
    // told, but not in which order.
    for (const char* told :
         {"key F8 down", "log  KEYBIND: KP0010", "menu \"Select Officer\" opens on \"Male LSPD\"",
          "menu \"Select Officer\": highlight \"K9\"", "key NUMPAD0 down",
          "menu \"Select Officer\" closed on \"K9\"", "menu \"Partners\" opens on \"None\""}) {
        EXPECT_NE(timeline.find(told), std::string::npos) << told << "\n" << timeline;
    }
}

TEST(ScenarioRun, OnDutyAnyWantedLevelIsGoneAFrameLater) {
    std::string timeline;
    // No time passes between give-wanted and the expectation after it, so level 1 is still there
    // to be seen; 16 ms is one frame. The second round starts from 5 to show that the level drops
    // to 0 at once and not by one each frame.
    const RunResult result = run_text("hold F8 200ms\n"
                                      "wait-until menu \"Select Officer\" within 5s\n" +
                                          std::string(on_duty_backing_out_of_the_menus) +
                                          "give-wanted 1\n"
                                          "expect wanted 1\n"
                                          "wait 16ms\n"
                                          "expect wanted 0\n"
                                          "give-wanted 5\n"
                                          "wait 16ms\n"
                                          "expect wanted 0\n",
                                      timeline);
    EXPECT_TRUE(result.passed) << timeline;
    // Only expect lines are counted here; the wait-until lines that held are not.
    EXPECT_EQ(result.expectations_held, 3);
}

TEST(VarnelSim, ExitsNonZeroWithTheFileAndLineOfAMalformedLine) {
    const fs::path file = write_file("malformed.scn", "wait 1s\nhold F8 forever\n");
    std::string output;
    // Status 2 means that the scenario could not be read, as distinct from 1, which a scenario
    // that ran and failed gives.
    EXPECT_EQ(run_command(file.string(), output), 2);
    EXPECT_NE(output.find(file.string() + ":2: hold: expected a duration"), std::string::npos)
        << output;
}

TEST(VarnelSim, ExitsNonZeroWhenAWaitRunsOutAndZeroWhenEverythingHeld) {
    // No key is pressed in this scenario, so the keybind line it waits for is not logged and the
    // wait runs out.
    const fs::path bad = write_file("times-out.scn", "wait-until log \"KEYBIND\" within 1s\n");
    const fs::path good = write_file("holds.scn", "wait 50ms\nexpect log \"#Varnel Log\"\n");
    std::string output;
    EXPECT_EQ(run_command(bad.string(), output), 1);
    EXPECT_NE(output.find(bad.string() + ":1: wait-until log \"KEYBIND\" within 1s\n"
                                         "    not seen within 1s"),
              std::string::npos)
        << output;
    EXPECT_EQ(run_command(good.string(), output), 0) << output;
    // One failed scenario is enough for status 1, even when the other passed. The summary checked
    // next comes from this command, since each call replaces output.
    EXPECT_EQ(run_command(good.string() + " " + bad.string(), output), 1) << output;
    EXPECT_NE(output.find("2 scenarios: 1 passed, 1 failed"), std::string::npos) << output;
}

TEST(VarnelSim, WritesTheLogTheTraceAndTheTimelineIntoTheOutFolder) {
    const fs::path file = write_file("files.scn", "hold F8 50ms\nwait 50ms\n");
    // The empty file is written only to learn the test folder's path from it; the out folder lies
    // beside that file.
    const fs::path out = write_file("out.keep", "").parent_path() / "out";
    // Removed and not created again, so the command has to make the folder itself, and nothing
    // from an earlier run can satisfy the checks below.
    fs::remove_all(out);
    std::string output;
    ASSERT_EQ(run_command("--out " + out.string() + " " + file.string(), output), 0) << output;
    std::ifstream log(out / "files" / "KORVAN.log", std::ios::binary);
    std::string first_line;
    std::getline(log, first_line);
    // The file is opened as binary and getline drops only the line feed, so the carriage return
    // left at the end shows that the log has Windows line ends.
    EXPECT_EQ(first_line, "#Varnel Log\r");
    // The duty start's first calls, frame 1 at tick 100016, keybind script (3).
    std::ifstream trace(out / "files" / "trace.txt");
    std::string line;
    bool found = false;
    while (std::getline(trace, line) && !found) {
        // The whole line must match, not a part of it. The loop ends once found is true, so a
        // later line cannot set it back to false.
        found = line == "1 100016 s3 set_max_wanted_level(0x0000000000000000)";
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(fs::exists(out / "files" / "timeline.txt"));
}

TEST(ScenarioRun, APictureHoldsTheMenuTextsWhereTheLayoutPutsThem) {
    const fs::path out = write_file("pictures.keep", "").parent_path() / "pictures";
    fs::remove_all(out);
    RunOptions options;
    // Given straight to run_scenario, this folder receives the pictures directly, whereas the
    // command puts a scenario's files in a subfolder named after it.
    options.out_dir = out.string();
    std::ostringstream timeline;
    // The canvas and screen lines in the middle take effect from there on, so the two pictures
    // have different sizes. The first part names no screen, yet its expected places use a height
    // of 1080, so they depend on the default screen.
    const RunResult result =
        run_scenario(parse_ok("canvas 1920 1080\n"
                              "hold F8 200ms\n"
                              "wait-until menu \"Select Officer\" within 5s\n"
                              "picture officer\n" +
                              std::string(on_duty_backing_out_of_the_menus) +
                              "screen 1366 768\n"
                              "canvas 1366 768\n"
                              "hold F8 200ms\n"
                              "wait-until menu \"Respond to Suspicous Persons\" within 65s\n"
                              "picture offer\n"),
                     options, timeline);
    // Ends the test on a failed run, which may have stopped before taking one of the pictures.
    ASSERT_TRUE(result.passed) << timeline.str();

    // On canvases the size of the display (which the game never answers),
    // text places in pixels: x = left + indent; y = top + margin + (0.00278 -
    // 0.005) x screen height. Vertical rows are 36 pixels apart from 60, the
    // highlighted one 4 higher with margin 11 and indent 7; the offer's title
    // sits at 2 x (768 div 3) = 512, its choices 100 lower at (1366 div 2) -
    // 125 - 250 x i.
    struct Place {
        const char* picture;
        const char* text;
        float x;
        float y;
    };
    // For the first picture the last term is -0.00222 x 1080 = -2.3976, for the second -0.00222 x
    // 768 = -1.70496. "Male LSPD" is highlighted: 60 - 4 = 56, plus margin 11. "K9" is 13 rows
    // below it: 60 + 13 x 36 = 528. "Accept" (i = 0) starts at 683 - 125 = 558 and "Decline" (i =
    // 1) at 308.
    const Place places[] = {
        {"officer", "Select Officer", 5.0f, 15.0f - 2.3976f},
        {"officer", "Male LSPD", 7.0f, 56.0f + 11.0f - 2.3976f},
        {"officer", "Female LSPD", 9.0f, 96.0f + 9.0f - 2.3976f},
        {"officer", "K9", 9.0f, 528.0f + 9.0f - 2.3976f},
        {"offer", "Respond to Suspicous Persons", 5.0f, 512.0f + 15.0f - 1.70496f},
        {"offer", "Accept", 558.0f + 7.0f, 612.0f + 11.0f - 1.70496f},
        {"offer", "Decline", 308.0f + 9.0f, 612.0f + 9.0f - 1.70496f},
    };
    for (const Place& place : places) {
        const std::vector<SvgText> texts = svg_texts(out / (std::string(place.picture) + ".svg"));
        // Matches are counted and the search does not stop at the first, so a text drawn twice
        // fails as surely as one that is absent.
        int found = 0;
        for (const SvgText& text : texts) {
            if (text.text == place.text) {
                ++found;
                EXPECT_NEAR(text.x, place.x, 0.01f) << place.text;
                // The tolerance absorbs rounding in the written numbers, yet is far below the 0.69
                // pixels between the two screens' offsets, so a place worked out with the wrong
                // screen height still fails.
                EXPECT_NEAR(text.y, place.y, 0.01f) << place.text;
            }
        }
        EXPECT_EQ(found, 1) << place.picture << ": " << place.text;
    }
}
