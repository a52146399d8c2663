// The live session's parent and its game process speak through one module
// (live/game_protocol.h): every record reads back as it was written, and a
// message cut short, or one that claims more than it holds, is not read as
// one.
#include "live/game_protocol.h"

#include "scenario/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The line goes second in a two-line script, after a wait, so its command sits at index 1. A line
// the parser rejects is reported here without stopping the helper; at() then throws if there is no
// second command, so the test fails instead of reading past the end.
Command command_of(const std::string& line) {
    Scenario scenario;
    std::vector<std::string> errors;
    EXPECT_TRUE(parse_scenario_text("wait 0ms\n" + line + "\n", "live", scenario, errors)) << line;
    return scenario.commands.at(1);
}

} // namespace

TEST(GameProtocol, EveryOrderAndReportReadsBackAsWritten) {
    for (const char* line :
         {"wait-until not menu \"Partners\" on \"None\" within 2s", "hold F9 250ms",
          "kill partner 2", "model available AIRBUS POLICE", "screen 1280 720",
          "target free-aim subject", "expect log \"KP0070\"", "picture shot"}) {
        // The values differ from one another and from zero, so a number that is dropped or swapped
        // with its neighbour shows up: 41 and 40 must come back as calls_after and trace_after, in
        // that order.
        PlayOrder order{command_of(line), true, 41, true, 40, 12345};
        // The parser has already numbered the command by its place in the two-line script. 17 lies
        // outside that script, so reading it back shows that the number itself crossed over.
        order.command.line = 17;
        PlayOrder back;
        ASSERT_TRUE(decode(encode(order), back)) << line;
        // Comparing encodings covers all that encode writes, nested parts included. A field that
        // encode left out would be equal on both sides, which is why fields are also compared one
        // by one below.
        EXPECT_EQ(encode(back), encode(order)) << line;
        EXPECT_EQ(back.command.source, order.command.source);
        EXPECT_EQ(back.command.names, order.command.names);
        EXPECT_EQ(back.command.condition.text, order.command.condition.text);
        EXPECT_EQ(back.command.line, 17);
        EXPECT_TRUE(back.live);
        EXPECT_EQ(back.calls_after, 41u);
        EXPECT_TRUE(back.scan);
        EXPECT_EQ(back.trace_after, 40u);
        EXPECT_EQ(back.trace_room, 12345u);
    }

    // A break point on a native is found again by its name in the other process.
    std::vector<BreakPoint> points(2);
    std::string error;
    ASSERT_TRUE(parse_break_point("native:create_vehicle", points[0], error)) << error;
    ASSERT_TRUE(parse_break_point("menu:Partners", points[1], error)) << error;
    // The ids are set by hand and match neither the index nor each other, so an id rebuilt from
    // the position in the list would not pass.
    points[0].id = 3;
    points[1].id = 9;
    std::vector<BreakPoint> points_back;
    ASSERT_TRUE(decode(encode(points), points_back));
    ASSERT_EQ(points_back.size(), 2u);
    EXPECT_EQ(points_back[0].native, points[0].native);
    // Two null pointers would pass the comparison above, so the lookup must also be shown to have
    // found something.
    EXPECT_NE(points_back[0].native, nullptr);
    EXPECT_EQ(points_back[0].id, 3);
    EXPECT_EQ(break_point_name(points_back[1]), "menu:Partners");
    EXPECT_EQ(points_back[1].id, 9);

    // The report is filled down to its nested lists, each with an element, so list counts and
    // element fields are both exercised. The clock values agree: 486 frames of 16 ms after tick
    // 100000 give 107776.
    DoneReport done;
    done.going = true;
    done.frame = 486;
    done.tick = 107776;
    // A negative level shows whether the sign survives the trip.
    done.fade_level = -500;
    done.fade_tick = 123456;
    done.subject = 0x10a;
    done.partners = 2;
    done.sounds.push_back({7, "SELECT", "HUD_FRONTEND_DEFAULT_SOUNDSET"});
    done.view.wanted = 3;
    done.view.player_dead = true;
    done.view.spotlights.push_back(
        SpotLight{{1.0f, 2.0f, 3.0f}, {0, 0, -1}, {255, 255, 200}, 30.0f, 2.5f, 1.0f, 12.0f, 4.0f});
    done.view.entities.push_back(MapEntity{0x108,
                                           false,
                                           "player",
                                           "s_m_y_cop_01",
                                           false,
                                           true,
                                           true,
                                           {440.1f, -981.4f, 30.7f},
                                           90.0f,
                                           0x102});
    done.view.blips.push_back(MapBlip{16, 0x102, 56, false, true, {1, 2, 3}});
    done.view.incidents.push_back(MapIncident{4, 5, 2, false, {-1, -2, -3}});
    DoneReport done_back;
    ASSERT_TRUE(decode(encode(done), done_back));
    EXPECT_EQ(encode(done_back), encode(done));
    // The JSON made from the decoded view must match too, since that is the form in which the
    // map's data is read.
    EXPECT_EQ(map_json(done_back.view), map_json(done.view));
    EXPECT_EQ(overlay_json(done_back.view, 0.5f), overlay_json(done.view, 0.5f));

    // 70000 does not fit in 16 bits: cut to that width it would come back as 4464.
    const CallReport call{486, 107776, "s2 player_id() -> 0x00000000", 70000, "player_id() -> 0"};
    CallReport call_back;
    ASSERT_TRUE(decode(encode(call), call_back));
    EXPECT_EQ(call_back.call, call.call);
    EXPECT_EQ(call_back.tick, call.tick);
    EXPECT_EQ(call_back.number, call.number);
    EXPECT_EQ(call_back.readable, call.readable);

    const FrameReport frame{95, 101520,
                            "log:KP0010: KORVAN.log line \"KEYBIND: KP0010\" at "
                            "0:01.520 (frame 95)"};
    FrameReport frame_back;
    ASSERT_TRUE(decode(encode(frame), frame_back));
    EXPECT_EQ(frame_back.frame, frame.frame);
    EXPECT_EQ(frame_back.tick, frame.tick);
    EXPECT_EQ(frame_back.break_held, frame.break_held);

    // The timeline's and the native calls' lines, each with its frame.
    const std::vector<FramedLine> lines = {{0, "== live  (start tick 100000)\n"},
                                           {95, "  0:01.520  log  KEYBIND: KP0010\n"}};
    std::vector<FramedLine> lines_back;
    ASSERT_TRUE(decode(encode(lines), lines_back));
    ASSERT_EQ(lines_back.size(), 2u);
    EXPECT_EQ(lines_back[1].frame, 95u);
    EXPECT_EQ(lines_back[1].text, lines[1].text);
    // Each proper prefix must be refused, from the empty one to the one lacking the last byte.
    // That includes a cut falling exactly between the two lines, where what remains is a complete
    // first line.
    const std::string whole = encode(lines);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        EXPECT_FALSE(decode(std::string_view(whole).substr(0, size), lines_back)) << size;
    }
}

TEST(GameProtocol, AMessageCutShortOrClaimingTooMuchIsNotRead) {
    DoneReport done;
    // Default elements are enough here: they give the lists a length, so the cuts below fall
    // inside elements and between them as well as in the plain fields.
    done.view.entities.resize(3);
    done.sounds.resize(2);
    const std::string whole = encode(done);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        DoneReport back;
        EXPECT_FALSE(decode(std::string_view(whole).substr(0, size), back)) << size;
    }
    const std::string order = encode(PlayOrder{command_of("model available AIRBUS"), false, 0});
    for (std::size_t size = 0; size < order.size(); ++size) {
        PlayOrder back;
        EXPECT_FALSE(decode(std::string_view(order).substr(0, size), back)) << size;
    }
    // A count far beyond the bytes that follow is refused before anything is made of it.
    std::string claims(8, '\xff');
    StartedReport started;
    EXPECT_FALSE(decode("\x01\0\0\0\0\0\0\0" + claims, started));
    EXPECT_TRUE(started.models.empty());
    // A command of no kind the game knows is not played as another.
    std::string bad = order;
    // The rest of the message stays a valid order of unchanged length, so a refusal can come from
    // this first byte alone.
    bad[0] = '\x7f';
    PlayOrder back;
    EXPECT_FALSE(decode(bad, back));
}
