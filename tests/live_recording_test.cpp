// The live session's recording: frames become whole waits, a cut keeps
// exactly what was played before it, and a build's name adds no line.
#include "live/recording.h"
#include "scenario/parser.h"
#include "scenario/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

TEST(LiveRecording, FramesBecomeWholeWaits) {
    Scenario first;
    std::vector<std::string> errors;
    ASSERT_TRUE(
        parse_scenario_text("start-tick 0xFFFF0000\nscreen 1280 720\nhold F8 200ms  # on duty\n",
                            "first.scn", first, errors));
    Recording recording = recording_from(
        first, "start-tick 0xFFFF0000\nscreen 1280 720\nhold F8 200ms  # on duty\n", 16);
    recording.frame();
    recording.frame();
    recording.add("down NUMPAD2");
    recording.add("# speed x4");
    for (int i = 0; i < 10; ++i) {
        recording.frame();
    }
    recording.add("up NUMPAD2");
    recording.frame();
    const std::string text = recording.text("test build");
    EXPECT_NE(
        text.find(
            "start-tick 4294901760\nscreen 1280 720\nhold F8 200ms  # on duty\n# live from here\n"
            "wait 32ms\ndown NUMPAD2\n# speed x4\nwait 160ms\nup NUMPAD2\nwait 16ms\n"),
        std::string::npos)
        << text;
    Scenario replay;
    ASSERT_TRUE(parse_scenario_text(text, "replay.scn", replay, errors));
    EXPECT_EQ(replay.start_tick, 0xFFFF0000u);
    EXPECT_EQ(replay.screen_w, 1280);
    EXPECT_EQ(replay.commands.size(), 6u);
    // The first played line's number in the file, for the runner's messages.
    EXPECT_EQ(replay.commands[1].line, static_cast<int>(recording.header_lines() + 1));
}

// Travel's cut: the recording keeps exactly the lines of its text before the
// cut, then what of the cut line was played, and not one line more; with or
// without a canvas line among the settings.
TEST(LiveRecording, ACutKeepsExactlyTheLinesPlayedBeforeIt) {
    struct Case {
        int line;                      // where the cut falls, counted from 1 in the text
        std::vector<std::string> done; // what of that line was played
        std::vector<std::string> kept; // the lines after the settings, after the cut
    };
    // After the settings: the first file's two lines, "# live from here", two played.
    const Case cases[] = {
        {1, {}, {"# live from here"}},
        {1, {"wait 16ms"}, {"wait 16ms", "# live from here"}},
        {2, {}, {"wait 50ms", "# live from here"}},
        {3, {}, {"wait 50ms", "press F8", "# live from here"}},
        {4, {}, {"wait 50ms", "press F8", "# live from here"}},
        {4, {"wait 32ms"}, {"wait 50ms", "press F8", "# live from here", "wait 32ms"}},
        {5, {}, {"wait 50ms", "press F8", "# live from here", "press F9"}},
        {6, {}, {"wait 50ms", "press F8", "# live from here", "press F9", "press F10"}},
    };
    for (const char* canvas : {"", "canvas 1920 1080\n"}) {
        const std::string text = std::string(canvas) + "wait 50ms\npress F8\n";
        Scenario first;
        std::vector<std::string> errors;
        ASSERT_TRUE(parse_scenario_text(text, "first.scn", first, errors));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(canvas) + "cut at " + std::to_string(c.line));
            Recording recording = recording_from(first, text, 16);
            recording.add("press F9");
            recording.add("press F10");
            const std::size_t settings = recording.settings_lines();
            ASSERT_EQ(settings, canvas[0] == '\0' ? 4u : 5u);
            // c.line counts from the first file's first line.
            recording.cut(static_cast<int>(settings) + c.line, c.done);
            std::istringstream lines(recording.text("test build"));
            std::vector<std::string> after;
            std::string line;
            for (std::size_t n = 0; std::getline(lines, line); ++n) {
                if (n >= settings) {
                    after.push_back(line);
                }
            }
            EXPECT_EQ(after, c.kept);
        }
    }
}

// A build whose file's name holds a line break still heads the recording
// with one comment: no line of the name is played on replay.
TEST(LiveRecording, ABuildsNameAddsNoLineToTheRecording) {
    Scenario first;
    std::vector<std::string> errors;
    ASSERT_TRUE(parse_scenario_text("wait 50ms\n", "first.scn", first, errors));
    Recording recording = recording_from(first, "wait 50ms\n", 16);
    for (const std::string build : {"plain.so", "x\nkill partner 1\n.so", "x\r\x1b[2Jy.so"}) {
        SCOPED_TRACE(printable(build));
        const std::string text = recording.text(build);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
        Scenario replay;
        ASSERT_TRUE(parse_scenario_text(text, "replay.scn", replay, errors));
        EXPECT_EQ(replay.commands.size(), 1u);
    }
}
