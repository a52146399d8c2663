// Break points of the live session: how --break-on and the page's inputs are
// read, and which frames stop the game (new log lines, calls, menus that
// open; never a frame of the replay).
#include "host/trace.h"
#include "live/break_points.h"
#include "live/request.h"
#include "scenario/run_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the break point code with tables of cases, without a game running. Text from the command
// line form or from a JSON body is parsed into a BreakPoint, points are held in a BreakPoints
// list, and made-up frames are then fed to the check that decides whether to stop. A BreakWatch
// carries what earlier frames showed from one check to the next, so the rows of a frame table
// depend on their order. Native calls are reported before the check of the frame they belong to.
TEST(LiveBreakPoints, WrittenAsKindColonText) {
    struct Case {
        const char* written;
        const char* name;  // as the page lists it; null: refused
        const char* error; // what the refusal says
    };
    // The limit counts the bytes after the colon, not the "log:" before them: with a limit of 128
    // this string is 132 bytes long and still taken, and one more x is refused.
    const std::string longest = "log:" + std::string(max_break_text, 'x');
    const std::string too_long = longest + "x";
    // The last two rows keep pointers into longest and too_long, so those strings must outlive the
    // table and stay unchanged. A native's name is matched whatever its case and listed in lower
    // case.
    const Case cases[] = {
        {"log:KP0010", "log:KP0010", nullptr},
        {"log:KEYBIND: KP0010", "log:KEYBIND: KP0010", nullptr}, // the first colon only
        {"log:", nullptr, "log: needs the text"},
        {"log", nullptr, "log: needs the text"},
        {"native:create_vehicle", "native:create_vehicle", nullptr},
        {"native:CREATE_VEHICLE", "native:create_vehicle", nullptr},
        {"native:create_vehicles", nullptr, "unknown native \"create_vehicles\""},
        {"native:", nullptr, "native: needs a native's name"},
        {"menu", "menu", nullptr},
        {"menu:Select Officer", "menu:Select Officer", nullptr},
        {"menu:", nullptr, "menu alone stops at any menu"},
        {"", nullptr, "not \"\""},
        {"Log:KP0010", nullptr, "log:TEXT, native:NAME, menu or menu:TITLE"},
        {"call:create_vehicle", nullptr, "log:TEXT, native:NAME, menu or menu:TITLE"},
        {"log:a\nwait 1s", nullptr, "without control characters"},
        {"log:tab\there", nullptr, "without control characters"},
        {longest.c_str(), longest.c_str(), nullptr},
        {too_long.c_str(), nullptr, "at most 128 bytes"},
    };
    for (const Case& c : cases) {
        BreakPoint point;
        std::string error;
        const bool read = parse_break_point(c.written, point, error);
        EXPECT_EQ(read, c.name != nullptr) << c.written << ": " << error;
        // Checking name again keeps a null pointer out of the string comparison when a text that
        // should be refused is taken; the expectation above has already failed the test by then.
        if (read && c.name != nullptr) {
            EXPECT_EQ(break_point_name(point), c.name);
        }
        if (!read && c.error != nullptr) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.written << ": " << error;
        }
    }
}

// Uses EXPECT because ASSERT returns without a value, which a function returning a BreakPoint
// can't do. After a failed parse the caller still gets a point, and the test is marked as failed.
BreakPoint point_of(const char* written) {
    BreakPoint point;
    std::string error;
    EXPECT_TRUE(parse_break_point(written, point, error)) << written << ": " << error;
    return point;
}

TEST(LiveBreakPoints, HeldOnceEachAndBounded) {
    BreakPoints points;
    std::string error;
    EXPECT_TRUE(add_break_point(points, point_of("menu"), error));
    // Adding a point already held succeeds but leaves the list as it is, so these four calls give
    // two entries. The two spellings of the native count as one, since the name is put in lower
    // case when read.
    EXPECT_TRUE(add_break_point(points, point_of("menu"), error));
    EXPECT_TRUE(add_break_point(points, point_of("native:CREATE_VEHICLE"), error));
    EXPECT_TRUE(add_break_point(points, point_of("native:create_vehicle"), error));
    // Has to be an ASSERT: the lines below call front(), which is undefined on an empty list.
    ASSERT_EQ(points.list.size(), 2u);
    EXPECT_TRUE(remove_break_point(points, points.list.front().id));
    EXPECT_FALSE(remove_break_point(points, points.list.front().id + 100));
    EXPECT_EQ(break_point_name(points.list.front()), "native:create_vehicle");
    // One point is left after the removal, so counting from 1 adds log:1 to log:31 and fills the
    // list to exactly 32. The last entry is then log:31, the one removed and added again below.
    for (std::size_t i = 1; i < max_break_points; ++i) {
        EXPECT_TRUE(add_break_point(points, point_of(("log:" + std::to_string(i)).c_str()), error));
    }
    EXPECT_FALSE(add_break_point(points, point_of("log:one more"), error));
    EXPECT_NE(error.find("at most 32"), std::string::npos) << error;
    EXPECT_EQ(points.list.size(), max_break_points);
    // Removed and added again: a new id, so a stale remove misses it.
    const int old_id = points.list.back().id;
    EXPECT_TRUE(remove_break_point(points, old_id));
    EXPECT_TRUE(add_break_point(points, point_of("log:31"), error));
    EXPECT_NE(points.list.back().id, old_id);
}

TEST(LiveBreakPoints, NewLinesCallsAndMenusOfLiveFramesStopTheGame) {
    BreakPoints points;
    std::string error;
    for (const char* written : {"log:KP0010", "native:create_vehicle", "menu:Select Officer"}) {
        ASSERT_TRUE(add_break_point(points, point_of(written), error));
    }
    // One row is one frame, and log holds just the text added in it. A stop needs a finished line
    // that contains the text: "KEYBIND: KP00" waits for the next row's "10", and in the row after
    // that the second line matches while KP0011 does not.
    struct Frame {
        const char* log;    // what KORVAN.log gained in the frame
        const char* menu;   // the menu shown: null, none
        const char* called; // a native called in the frame, or null
        bool live;
        const char* stopped; // the break point that fired, or null
    };
    // Frames 1 to 3 replay the recording: what they show is passed by, never
    // stopped at, however it matches.
    const Frame frames[] = {
        {"#Varnel Log\r\nKEYBIND: KP0010\r\n", nullptr, "create_vehicle", false, nullptr},
        {"", "Select Officer", nullptr, false, nullptr},
        {"KEYBIND: KP0010\r\n", "Select Officer", "create_vehicle", false, nullptr},
        // Live from here: the menu still open and the lines already read are not new.
        {"", "Select Officer", "set_player_model", true, nullptr},
        {"KEYBIND: KP00", "Select Officer", nullptr, true, nullptr}, // half a line
        {"10\r\n", "Select Officer", nullptr, true, "log:KP0010"},
        {"KEYBIND: KP0011\r\nKP0010 again\r\n", nullptr, nullptr, true, "log:KP0010"},
        {"", "Partners", nullptr, true, nullptr},
        {"", "Select Officer", nullptr, true, "menu:Select Officer"}, // another menu before
        {"", nullptr, nullptr, true, nullptr},
        {"", "Select Officer", nullptr, true, "menu:Select Officer"}, // no menu before
        {"", "Select Officer", "create_vehicle", true, "native:create_vehicle"},
        {"", "Select Officer", nullptr, true, nullptr}, // the call was the frame before
    };
    RunWatch watch;
    watch.start_tick = 100000;
    // Kept for the whole table. The replayed frames go through it too, which is how the menu and
    // the lines they showed are already known when the first live frame comes.
    BreakWatch seen;
    std::uint64_t frame = 0;
    for (const Frame& f : frames) {
        ++frame;
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The log grows as the real file would, so finding what is new is left to the code under
        // test.
        watch.log += f.log;
        watch.menu.shown = f.menu != nullptr;
        watch.menu.title = f.menu != nullptr ? f.menu : "";
        // The call must be reported before break_after_frame, which closes the frame. A call made
        // in a replayed frame must not carry over: create_vehicle in frame 3 does not stop frame
        // 4.
        if (f.called != nullptr) {
            TraceEntry entry;
            entry.native = find_native_named(f.called);
            ASSERT_NE(entry.native, nullptr);
            break_on_native(points, seen, entry);
        }
        // Emptied first, so that a message left from an earlier stop can't pass for this frame's.
        points.stopped.clear();
        const std::uint32_t tick = watch.start_tick + static_cast<std::uint32_t>(frame) * 16;
        const bool fired = break_after_frame(points, seen, watch, frame, tick, f.live);
        EXPECT_EQ(fired, f.stopped != nullptr) << points.stopped;
        EXPECT_EQ(seen.fired, fired);
        // Lowered by hand after each frame; otherwise a flag still up from an earlier stop could
        // be compared with the next frame's answer.
        seen.fired = false;
        if (f.stopped != nullptr) {
            // rfind with position 0 tests for a prefix: it gives 0 when the message begins with
            // these words and npos otherwise.
            EXPECT_EQ(points.stopped.rfind("stopped by " + std::string(f.stopped) + ": ", 0), 0u)
                << points.stopped;
        }
    }
    // What the page is told: the line, the game time and the frame.
    watch.log = "KEYBIND: KP0010\r\n"; // the file began again
    // The new log is shorter than what was read before, so reading must start over from its
    // beginning. Frame 95 is 95 * 16 = 1520 ms after the start tick of 100000, hence tick 101520
    // and the time 0:01.520. The menu is still the one from the last row, so it is no new opening
    // and the log line is what stops.
    EXPECT_TRUE(break_after_frame(points, seen, watch, 95, 101520, true));
    EXPECT_EQ(points.stopped,
              "stopped by log:KP0010: KORVAN.log line \"KEYBIND: KP0010\" at 0:01.520 (frame 95)");
}

TEST(LiveBreakPoints, AnyMenuStopsAtEachOpening) {
    BreakPoints points;
    std::string error;
    ASSERT_TRUE(add_break_point(points, point_of("menu"), error));
    RunWatch watch;
    BreakWatch seen;
    // A stop is due when the title shown differs from the frame before, whether that had no menu
    // or another one. "Partners" to "Partner 1" counts, as titles are compared whole.
    const struct {
        const char* menu;
        bool stops;
    } frames[] = {{nullptr, false},    {"Select Officer", true}, {"Select Officer", false},
                  {nullptr, false},    {"Select Officer", true}, {"Partners", true},
                  {"Partners", false}, {"Partner 1", true}};
    for (const auto& f : frames) {
        watch.menu.shown = f.menu != nullptr;
        watch.menu.title = f.menu != nullptr ? f.menu : "";
        // Frame number and tick stay the same throughout: what counts as an opening comes from the
        // menu remembered in seen, not from the frame's number.
        EXPECT_EQ(break_after_frame(points, seen, watch, 1, 16, true), f.stops)
            << (f.menu != nullptr ? f.menu : "no menu");
    }
    EXPECT_NE(points.stopped.find("menu \"Partner 1\" opened"), std::string::npos);
}

TEST(LiveBreakPoints, PageInputsAreCheckedAsOutsideInput) {
    struct Case {
        const char* body;
        const char* name; // the break point added; null: refused
    };
    // An empty text with kind menu means any menu, although the written form "menu:" is refused.
    // In the raw strings \n is a JSON escape, so the parser turns it into a real line break, which
    // is then refused. A field that add has no use for, such as number, refuses the whole input.
    const Case cases[] = {
        {R"({"type":"break","action":"add","kind":"log","text":"KP0010"})", "log:KP0010"},
        {R"({"type":"break","action":"add","kind":"menu"})", "menu"},
        {R"({"type":"break","action":"add","kind":"menu","text":""})", "menu"},
        {R"({"type":"break","action":"add","kind":"native","text":"create_vehicle"})",
         "native:create_vehicle"},
        {R"({"type":"break","action":"add","kind":"native","text":"no_such_native"})", nullptr},
        {R"({"type":"break","action":"add","kind":"log","text":""})", nullptr},
        {R"({"type":"break","action":"add","kind":"log"})", nullptr},
        {R"({"type":"break","action":"add","kind":"log","text":"a\nwait 1s"})", nullptr},
        {R"({"type":"break","action":"add","kind":"log","text":7})", nullptr},
        {R"({"type":"break","action":"add","kind":"call","text":"x"})", nullptr},
        {R"({"type":"break","action":"add","text":"x"})", nullptr},
        {R"({"type":"break","action":"add","kind":"log","text":"x","number":1})", nullptr},
        {R"({"type":"break","action":"clear"})", nullptr},
        {R"({"type":"break","kind":"log","text":"x"})", nullptr},
    };
    for (const Case& c : cases) {
        LiveInput input;
        std::string error;
        const bool read = parse_live_input(c.body, input, error);
        EXPECT_EQ(read, c.name != nullptr) << c.body << ": " << error;
        if (read && c.name != nullptr) {
            EXPECT_EQ(input.kind, LiveInput::Kind::break_point);
            EXPECT_FALSE(input.remove_break);
            EXPECT_EQ(break_point_name(input.break_point), c.name);
            EXPECT_EQ(scenario_line(input), ""); // nothing for the recording
        }
    }
    // One byte over the limit, to show that the page's way in keeps the same bound as the written
    // form.
    const std::string long_text(max_break_text + 1, 'x');
    LiveInput input;
    std::string error;
    EXPECT_FALSE(parse_live_input(R"({"type":"break","action":"add","kind":"log","text":")" +
                                      long_text + "\"}",
                                  input, error));
    // Removal names a point by its id, not its text. The number must be there, be a JSON number
    // and not be 0, and a field belonging to add, such as kind, is refused beside it.
    EXPECT_TRUE(parse_live_input(R"({"type":"break","action":"remove","number":3})", input, error));
    EXPECT_EQ(input.number, 3);
    for (const char* body : {R"({"type":"break","action":"remove"})",
                             R"({"type":"break","action":"remove","number":0})",
                             R"({"type":"break","action":"remove","number":"3"})",
                             R"({"type":"break","action":"remove","number":3,"kind":"log"})"}) {
        EXPECT_FALSE(parse_live_input(body, input, error)) << body;
    }
}

} // namespace
