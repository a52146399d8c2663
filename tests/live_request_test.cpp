// The live page's inputs, as outside input: which hosts and origins the
// server answers, which inputs it takes, and how they become the scenario
// lines and commands they stand for.
#include "game/model_names.h"
#include "live/game_protocol.h"
#include "live/request.h"
#include "live_page_fixture.h"
#include "scenario/parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr int port = live_test_port;

TEST(LiveRequest, HostsAndOriginsOfTheLoopbackOnly) {
    struct Case {
        const char* host;
        bool allowed;
    };
    // The whole text has to match, port included. A loopback name as the mere beginning of a
    // longer name is refused, as is a port that only ends in the right digits, such as 18765 for
    // 8765.
    const Case hosts[] = {
        {"127.0.0.1:8765", true},     {"[::1]:8765", true},
        {"localhost:8765", true},     {"127.0.0.1:8766", false},
        {"127.0.0.1", false},         {"", false},
        {"evil.example:8765", false}, {"127.0.0.1.evil.example:8765", false},
        {"127.0.0.1:18765", false},   {"192.168.1.2:8765", false},
        {"localhost.:8765", false},   {"[::ffff:127.0.0.1]:8765", false},
    };
    for (const Case& c : hosts) {
        EXPECT_EQ(host_allowed(c.host, port), c.allowed) << c.host;
        // The empty host is left out of the origin check, because an origin of nothing but a
        // scheme is not the same case as a missing origin, which is tested on its own below.
        if (c.host[0] != '\0') {
            EXPECT_EQ(origin_allowed(std::string("http://") + c.host, port), c.allowed) << c.host;
        }
    }
    // No origin at all is accepted: browsers leave the header out of many plain GET requests, and
    // the fixture's get sends none.
    EXPECT_TRUE(origin_allowed("", port));
    // Browsers send the word null for a page without an origin of its own, such as a sandboxed
    // frame, so it must not be treated like a missing header.
    EXPECT_FALSE(origin_allowed("null", port));
    // The right host and port are not enough: another scheme makes it another origin.
    EXPECT_FALSE(origin_allowed("https://127.0.0.1:8765", port));
    EXPECT_FALSE(origin_allowed("http://127.0.0.1:8765/path", port));
}

TEST_F(LivePage, InputsAreCheckedLikeScenarioInput) {
    // Control is taken first, so that the posts below carry the controlling tab's token and their
    // answers depend on the input itself.
    const std::string token = take_control();
    // Among these are near misses of inputs that are taken: a key in lower case, a number in place
    // of true, a field too many, tap together with down. Others sit one past a bound, such as
    // 16385 pixels, or 2147483648 for a frame number kept in an int.
    const char* refused[] = {
        "not json",
        "[]",
        R"({"key":"F8","down":true})",
        R"({"type":"key","key":"F10","down":true})",
        R"({"type":"key","key":"f8","down":true})",
        R"({"type":"key","key":"F8","down":1})",
        R"({"type":"key","key":"F8"})",
        R"({"type":"key","key":"F8","down":true,"extra":1})",
        R"({"type":"key","key":"F8","tap":false})",
        R"({"type":"key","key":"F8","tap":1})",
        R"({"type":"key","key":"F8","tap":true,"down":true})",
        R"({"type":"key","key":"F10","tap":true})",
        R"({"type":"event","action":"explode"})",
        R"({"type":"event","action":"kill-partner"})",
        R"({"type":"event","action":"kill-partner","number":0})",
        R"({"type":"event","action":"kill-partner","number":1.5})",
        R"({"type":"event","action":"model-unavailable","model":"POLICE; rm"})",
        R"({"type":"event","action":"model-unavailable","model":"a\nwait 1s"})",
        R"({"type":"event","action":"screen","width":100000,"height":720})",
        R"({"type":"event","action":"screen","width":16385,"height":720})",
        R"({"type":"event","action":"screen","width":0,"height":720})",
        R"({"type":"event","action":"kill-partner","number":10000})",
        R"({"type":"event","action":"give-wanted","number":6})",
        R"({"type":"event","action":"give-wanted"})",
        R"({"type":"control","action":"speed","number":3})",
        R"({"type":"control","action":"shutdown"})",
        R"({"type":"script","action":"pause"})",
        R"({"type":"control","action":"go-to"})",
        R"({"type":"control","action":"go-to","number":-1})",
        R"({"type":"control","action":"go-to","number":2147483648})",
        R"({"type":"control","action":"go-to","number":"12"})",
        R"({"type":"control","action":"go-to","number":12,"frame":1})",
    };
    for (const char* body : refused) {
        EXPECT_EQ(post(body, token).status, 400) << body;
    }
    EXPECT_EQ(post(std::string(max_input_bytes + 1, ' '), token).status, 400);
    // Refusal must come before queuing: after all the posts above, nothing may be waiting for the
    // game.
    EXPECT_TRUE(shared.inputs.empty());

    EXPECT_EQ(post(R"({"type":"key","key":"NUMPAD2","down":true})", token).status, 200);
    ASSERT_EQ(shared.inputs.size(), 1u);
    EXPECT_EQ(shared.inputs.front().key, "NUMPAD2");
    EXPECT_EQ(post(R"({"type":"control","action":"go-to","number":37500})", token).status, 200);
    ASSERT_EQ(shared.inputs.size(), 2u);
    // The newest input is at the back and the first one stays at the front, so inputs wait in the
    // order they were posted.
    EXPECT_EQ(shared.inputs.back().number, 37500);
    // A flood is refused once the game has that many inputs waiting.
    while (shared.inputs.size() < max_pending_inputs) {
        // The queue is filled directly in the shared record, on top of the two inputs already
        // there, until it reaches the limit.
        shared.inputs.push_back(LiveInput{});
    }
    // The body is a valid one, so the full queue is what gets it refused, and the status tells
    // that apart from the 400 of a bad input.
    EXPECT_EQ(post(R"({"type":"control","action":"pause"})", token).status, 429);
}

TEST(LiveRequest, InputsBecomeTheScenarioLinesTheyStandFor) {
    struct Case {
        const char* body;
        const char* line;
    };
    // A key gives three different lines: down true becomes down, down false becomes up, and tap
    // becomes press. Clearing the wanted level has no line of its own and is written as level 0.
    // An empty line marks an input that has no scenario form.
    const Case cases[] = {
        {R"({"type":"key","key":"F8","down":true})", "down F8"},
        {R"({"type":"key","key":"LSHIFT","down":false})", "up LSHIFT"},
        {R"({"type":"key","key":"NUMPAD2","tap":true})", "press NUMPAD2"},
        {R"({"type":"event","action":"kill-player"})", "kill player"},
        {R"({"type":"event","action":"revive-player"})", "revive player"},
        {R"({"type":"event","action":"kill-subject"})", "kill subject"},
        {R"({"type":"event","action":"kill-partner","number":2})", "kill partner 2"},
        {R"({"type":"event","action":"delete-partner","number":1})", "delete partner 1"},
        {R"({"type":"event","action":"delete-subject"})", "delete subject"},
        {R"({"type":"event","action":"delete-subject-vehicle"})", "delete subject-vehicle"},
        {R"({"type":"event","action":"model-unavailable","model":"s_m_y_cop_01"})",
         "model unavailable s_m_y_cop_01"},
        {R"({"type":"event","action":"model-available","model":"AIRBUS"})",
         "model available AIRBUS"},
        {R"({"type":"event","action":"screen","width":1280,"height":720})", "screen 1280 720"},
        // The grammar's bounds, not narrower: each line replays in batch.
        {R"({"type":"event","action":"screen","width":1,"height":16384})", "screen 1 16384"},
        {R"({"type":"event","action":"kill-partner","number":9999})", "kill partner 9999"},
        {R"({"type":"event","action":"target-subject"})", "target locked subject"},
        {R"({"type":"event","action":"aim-subject"})", "target free-aim subject"},
        {R"({"type":"event","action":"target-partner","number":2})", "target locked partner 2"},
        {R"({"type":"event","action":"aim-partner","number":1})", "target free-aim partner 1"},
        {R"({"type":"event","action":"target-none"})", "target none"},
        {R"({"type":"event","action":"give-wanted","number":3})", "give-wanted 3"},
        {R"({"type":"event","action":"clear-wanted"})", "give-wanted 0"},
        {R"({"type":"control","action":"pause"})", ""},
    };
    for (const Case& c : cases) {
        LiveInput input;
        std::string error;
        ASSERT_TRUE(parse_live_input(c.body, input, error)) << c.body << ": " << error;
        EXPECT_EQ(scenario_line(input), c.line) << c.body;
        // input_command must succeed exactly where a line is expected. A control yields no
        // command, so its result is false although the input itself was read without error.
        Command command;
        EXPECT_EQ(input_command(input, command, error), c.line[0] != '\0') << c.body;
        if (c.line[0] != '\0') {
            // The line is one the scenario reader takes as the same command:
            // what the recording writes replays in batch.
            Scenario scenario;
            std::vector<std::string> errors;
            // The wait in front makes the line under test the second command, at index 1.
            EXPECT_TRUE(
                parse_scenario_text(std::string("wait 16ms\n") + c.line, "x", scenario, errors))
                << c.line;
            // This has to stop the test on failure, since the next line indexes the second command
            // without a check.
            ASSERT_EQ(scenario.commands.size(), 2u) << c.line;
            Command parsed = scenario.commands[1];
            // The line number tells where a command stood in its text, which differs between the
            // two routes. It is made equal so that the comparison of encodings below is about what
            // the command does.
            parsed.line = command.line;
            EXPECT_EQ(command.source, parsed.source);
            // Both commands are wrapped in orders whose other fields are the same defaults, so a
            // difference in the encodings can come only from the commands. This compares every
            // part that encode writes without naming each field.
            EXPECT_EQ(encode(PlayOrder{command}), encode(PlayOrder{parsed})) << c.line;
        }
    }
}

TEST(LiveRequest, ControlsAreReadOnceIntoTheirKind) {
    struct Case {
        const char* body;
        Control control;
        bool needs_game;
    };
    // The last column divides the controls by what control_needs_game answers: pausing, resuming,
    // stepping, speed and the clock wrap need the game, while saving, restarting and the moves to
    // another point do not. A control moved to the other group must be changed here too.
    const Case cases[] = {
        {R"({"type":"control","action":"pause"})", Control::pause, true},
        {R"({"type":"control","action":"resume"})", Control::resume, true},
        {R"({"type":"control","action":"step"})", Control::step, true},
        {R"({"type":"control","action":"speed","number":4})", Control::speed, true},
        {R"({"type":"control","action":"save"})", Control::save, false},
        {R"({"type":"control","action":"clock-wrap"})", Control::clock_wrap, true},
        {R"({"type":"control","action":"restart"})", Control::restart, false},
        {R"({"type":"control","action":"go-to","number":12})", Control::go_to, false},
        {R"({"type":"control","action":"back"})", Control::back, false},
        {R"({"type":"control","action":"undo"})", Control::undo, false},
        {R"({"type":"control","action":"back-to-break"})", Control::back_to_break, false},
    };
    for (const Case& c : cases) {
        LiveInput input;
        std::string error;
        ASSERT_TRUE(parse_live_input(c.body, input, error)) << c.body << ": " << error;
        // The kind is checked along with the control, because it is the kind that says the input
        // is a control and not a key or an event.
        EXPECT_EQ(input.kind, LiveInput::Kind::control) << c.body;
        EXPECT_EQ(input.control, c.control) << c.body;
        EXPECT_EQ(control_needs_game(input.control), c.needs_game) << c.body;
    }
}

// One rule for model names: every name the game knows, in the case the page
// lists it or any other, is taken, and plays as the scenario line; a name the
// game does not know is refused here as a scenario file's would be.
TEST(LiveRequest, ModelNamesByTheScenarioRule) {
    std::vector<std::string> names;
    // The names come from the game's own list, so a model added there is covered here without a
    // change to the test.
    for (const char* name : game_model_names()) {
        names.push_back(name);
        std::string lower = name;
        // The cast to unsigned char is needed because tolower is undefined for a negative char
        // value.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        names.push_back(lower);
    }
    for (const std::string& name : names) {
        const std::string body =
            R"({"type":"event","action":"model-unavailable","model":")" + name + "\"}";
        LiveInput input;
        std::string error;
        ASSERT_TRUE(parse_live_input(body, input, error)) << name << ": " << error;
        Scenario scenario;
        std::vector<std::string> errors;
        // The line is built from the parsed input, not from the name in the loop, so this also
        // shows that the name is still one the scenario reader accepts after passing through the
        // request reader.
        EXPECT_TRUE(
            parse_scenario_text("wait 16ms\n" + scenario_line(input), "x", scenario, errors))
            << name;
    }
    // The refused names are an unknown one, a known-looking one with a letter added, an empty one,
    // and one with a separator and more text behind it.
    for (const char* name : {"NOT_A_MODEL", "police2x", "", "POLICE;rm"}) {
        LiveInput input;
        std::string error;
        const std::string body =
            R"({"type":"event","action":"model-available","model":")" + std::string(name) + "\"}";
        EXPECT_FALSE(parse_live_input(body, input, error)) << name;
        // Just a part of the message is looked for, so the wording around it can change without
        // breaking this test.
        EXPECT_NE(error.find("a model name the game knows"), std::string::npos) << error;
        Scenario scenario;
        std::vector<std::string> errors;
        // The scenario reader has to refuse the same name. For the empty one, the line ends after
        // "model available " with no name at all.
        EXPECT_FALSE(parse_scenario_text(std::string("model available ") + name + "\n", "x",
                                         scenario, errors))
            << name;
    }
}

} // namespace
