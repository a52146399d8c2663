// The live page's server, request by request: which hosts and origins it
// answers, what it serves, which inputs it takes and how they become scenario
// lines, which tab controls the session, and how a recording is written.
#include "game/model_names.h"
#include "game/plugin_facts.h"
#include "live/game_protocol.h"
#include "live/recording.h"
#include "live/request.h"
#include "live/server.h"
#include "scenario/parser.h"
#include "scenario/words.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int port = 8765;
using Clock = std::chrono::steady_clock;

struct LivePage : ::testing::Test {
    LiveShared shared;
    Clock::time_point now = Clock::now();

    void SetUp() override { shared.port = port; }

    LiveReply get(const std::string& path, const std::string& token = "",
                  std::map<std::string, std::string> params = {}) {
        LiveRequest request{"GET", path, "127.0.0.1:8765", "", token, "", std::move(params)};
        return handle_request(shared, request, now);
    }
    LiveReply post(const std::string& body, const std::string& token) {
        LiveRequest request{
            "POST", "/api/input", "127.0.0.1:8765", "http://127.0.0.1:8765", token, body, {}};
        return handle_request(shared, request, now);
    }
    // The first tab to ask for the state is given control.
    std::string take_control() {
        const auto json = nlohmann::json::parse(get("/api/state").body);
        EXPECT_EQ(json["role"], "control");
        return json.value("token", "");
    }
};

TEST(LiveRequest, HostsAndOriginsOfTheLoopbackOnly) {
    struct Case {
        const char* host;
        bool allowed;
    };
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
        if (c.host[0] != '\0') {
            EXPECT_EQ(origin_allowed(std::string("http://") + c.host, port), c.allowed) << c.host;
        }
    }
    EXPECT_TRUE(origin_allowed("", port));
    EXPECT_FALSE(origin_allowed("null", port));
    EXPECT_FALSE(origin_allowed("https://127.0.0.1:8765", port));
    EXPECT_FALSE(origin_allowed("http://127.0.0.1:8765/path", port));
}

TEST_F(LivePage, RefusesForeignHostsAndOriginsOnEveryPath) {
    for (const char* path : {"/", "/api/state", "/api/recording", "/api/tables"}) {
        LiveRequest rebound{"GET", path, "attacker.example:8765", "", "", "", {}};
        EXPECT_EQ(handle_request(shared, rebound, now).status, 403) << path;
        LiveRequest cross{"GET", path, "127.0.0.1:8765", "http://attacker.example", "", "", {}};
        EXPECT_EQ(handle_request(shared, cross, now).status, 403) << path;
    }
    const std::string token = take_control();
    // A form posted from another page, and a post without any origin.
    LiveRequest foreign{"POST",
                        "/api/input",
                        "127.0.0.1:8765",
                        "http://attacker.example",
                        token,
                        R"({"type":"key","key":"F8","down":true})",
                        {}};
    EXPECT_EQ(handle_request(shared, foreign, now).status, 403);
    foreign.origin.clear();
    EXPECT_EQ(handle_request(shared, foreign, now).status, 403);
    EXPECT_TRUE(shared.inputs.empty());
}

TEST_F(LivePage, ServesItsPageAndDataOnly) {
    const LiveReply page = get("/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<title>Varnel live</title>"), std::string::npos);
    // The page loads nothing from anywhere else: the only address in it is
    // the SVG namespace's name.
    const std::string svg_namespace = "http://www.w3.org/2000/svg";
    for (std::size_t at = page.body.find("http"); at != std::string::npos;
         at = page.body.find("http", at + 1)) {
        EXPECT_EQ(page.body.compare(at, svg_namespace.size(), svg_namespace), 0)
            << page.body.substr(at, 40);
    }
    EXPECT_EQ(page.body.find(" src="), std::string::npos);
    shared.recording = "start-tick 100000\n";
    const LiveReply recording = get("/api/recording");
    EXPECT_EQ(recording.body, "start-tick 100000\n");
    EXPECT_NE(recording.disposition.find("attachment"), std::string::npos);
    // The branch undo would put back: none before a cut.
    EXPECT_EQ(get("/api/recording/cut").status, 404);
    shared.cut_recording = "# Cut from the live session at frame 3\nwait 16ms\n";
    const LiveReply cut = get("/api/recording/cut");
    EXPECT_EQ(cut.body, shared.cut_recording);
    EXPECT_NE(cut.disposition.find("attachment"), std::string::npos);
    for (const char* path :
         {"/index.html", "/../etc/passwd", "/api", "/api/state/x", "/favicon.ico"}) {
        EXPECT_EQ(get(path).status, 404) << path;
    }
    LiveRequest put{"PUT", "/api/input", "127.0.0.1:8765", "", "", "", {}};
    EXPECT_EQ(handle_request(shared, put, now).status, 404);
}

TEST_F(LivePage, InputsAreCheckedLikeScenarioInput) {
    const std::string token = take_control();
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
    EXPECT_TRUE(shared.inputs.empty());

    EXPECT_EQ(post(R"({"type":"key","key":"NUMPAD2","down":true})", token).status, 200);
    ASSERT_EQ(shared.inputs.size(), 1u);
    EXPECT_EQ(shared.inputs.front().key, "NUMPAD2");
    EXPECT_EQ(post(R"({"type":"control","action":"go-to","number":37500})", token).status, 200);
    ASSERT_EQ(shared.inputs.size(), 2u);
    EXPECT_EQ(shared.inputs.back().number, 37500);
    // A flood is refused once the game has that many inputs waiting.
    while (shared.inputs.size() < max_pending_inputs) {
        shared.inputs.push_back(LiveInput{});
    }
    EXPECT_EQ(post(R"({"type":"control","action":"pause"})", token).status, 429);
}

TEST(LiveRequest, InputsBecomeTheScenarioLinesTheyStandFor) {
    struct Case {
        const char* body;
        const char* line;
    };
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
        Command command;
        EXPECT_EQ(input_command(input, command, error), c.line[0] != '\0') << c.body;
        if (c.line[0] != '\0') {
            // The line is one the scenario reader takes as the same command:
            // what the recording writes replays in batch.
            Scenario scenario;
            std::vector<std::string> errors;
            EXPECT_TRUE(
                parse_scenario_text(std::string("wait 16ms\n") + c.line, "x", scenario, errors))
                << c.line;
            ASSERT_EQ(scenario.commands.size(), 2u) << c.line;
            Command parsed = scenario.commands[1];
            parsed.line = command.line;
            EXPECT_EQ(command.source, parsed.source);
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
        EXPECT_EQ(input.kind, LiveInput::Kind::control) << c.body;
        EXPECT_EQ(input.control, c.control) << c.body;
        EXPECT_EQ(control_needs_game(input.control), c.needs_game) << c.body;
    }
}

// The page takes its keys and events from the server, so it sends only what
// the server takes: each of the plugin's keys once, with the browser keys
// that play it; each event the server takes, with what it needs, and a
// button of the page for it and for nothing else.
TEST_F(LivePage, TablesHoldTheKeysAndEventsThePageSends) {
    const LiveReply reply = get("/api/tables");
    ASSERT_EQ(reply.status, 200);
    const auto tables = nlohmann::json::parse(reply.body);
    ASSERT_EQ(tables["keys"].size(), std::size(key_rows));
    std::set<std::string> browser_codes;
    for (std::size_t i = 0; i < std::size(key_rows); ++i) {
        const auto& key = tables["keys"][i];
        EXPECT_EQ(key["key"], key_rows[i].name);
        EXPECT_EQ(key["action"], key_rows[i].action);
        EXPECT_FALSE(key["label"].get<std::string>().empty()) << key;
        EXPECT_FALSE(key["browser"].empty()) << key;
        for (const auto& code : key["browser"]) {
            EXPECT_TRUE(browser_codes.insert(code.get<std::string>()).second) << code;
        }
        LiveInput input;
        std::string error;
        EXPECT_TRUE(parse_live_input(R"({"type":"key","key":")" + key["key"].get<std::string>() +
                                         R"(","down":true})",
                                     input, error))
            << key << ": " << error;
    }

    // Each argument as the page fills it in.
    const std::map<std::string, std::string> arguments = {
        {"none", ""},
        {"partner", R"(,"number":1)"},
        {"wanted", R"(,"number":2)"},
        {"model", R"(,"model":"POLICE")"},
        {"size", R"(,"width":1280,"height":720)"},
    };
    const std::set<std::string> needs = {"", "subject", "subject_vehicle", "partners"};
    std::set<std::string> events;
    for (const auto& row : tables["events"]) {
        const std::string name = row["event"];
        events.insert(name);
        EXPECT_EQ(event_needs(name), row["needs"].get<std::string>()) << name;
        EXPECT_EQ(needs.count(row["needs"]), 1u) << row;
        ASSERT_EQ(arguments.count(row["argument"]), 1u) << row;
        LiveInput input;
        std::string error;
        EXPECT_TRUE(parse_live_input(R"({"type":"event","action":")" + name + '"' +
                                         arguments.at(row["argument"]) + "}",
                                     input, error))
            << name << ": " << error;
    }
    std::set<std::string> buttons;
    const std::string page = live_page_html;
    const std::regex button("data-event=\"([^\"]*)\"");
    for (auto at = std::sregex_iterator(page.begin(), page.end(), button);
         at != std::sregex_iterator(); ++at) {
        buttons.insert((*at)[1]);
    }
    EXPECT_EQ(buttons, events);
}

// One rule for model names: every name the game knows, in the case the page
// lists it or any other, is taken, and plays as the scenario line; a name the
// game does not know is refused here as a scenario file's would be.
TEST(LiveRequest, ModelNamesByTheScenarioRule) {
    std::vector<std::string> names;
    for (const char* name : game_model_names()) {
        names.push_back(name);
        std::string lower = name;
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
        EXPECT_TRUE(
            parse_scenario_text("wait 16ms\n" + scenario_line(input), "x", scenario, errors))
            << name;
    }
    for (const char* name : {"NOT_A_MODEL", "police2x", "", "POLICE;rm"}) {
        LiveInput input;
        std::string error;
        const std::string body =
            R"({"type":"event","action":"model-available","model":")" + std::string(name) + "\"}";
        EXPECT_FALSE(parse_live_input(body, input, error)) << name;
        EXPECT_NE(error.find("a model name the game knows"), std::string::npos) << error;
        Scenario scenario;
        std::vector<std::string> errors;
        EXPECT_FALSE(parse_scenario_text(std::string("model available ") + name + "\n", "x",
                                         scenario, errors))
            << name;
    }
}

TEST_F(LivePage, ASecondTabWatchesUntilTheFirstHasGone) {
    const std::string first = take_control();
    ASSERT_FALSE(first.empty());
    const auto second = nlohmann::json::parse(get("/api/state").body);
    EXPECT_EQ(second["role"], "watch");
    EXPECT_FALSE(second.contains("token"));
    EXPECT_NE(second["message"].get<std::string>().find("only watches"), std::string::npos);
    // A watching tab's inputs are refused, saying why.
    const LiveReply refused = post(R"({"type":"control","action":"pause"})", "");
    EXPECT_EQ(refused.status, 403);
    EXPECT_NE(refused.body.find("watches"), std::string::npos);
    // The first tab keeps control while it asks; once it stops, the next
    // tab to ask takes over.
    now += controller_timeout / 2;
    EXPECT_EQ(nlohmann::json::parse(get("/api/state", first).body)["role"], "control");
    now += controller_timeout + std::chrono::seconds(1);
    const auto taken = nlohmann::json::parse(get("/api/state").body);
    EXPECT_EQ(taken["role"], "control");
    EXPECT_NE(taken.value("token", ""), first);
    EXPECT_EQ(post(R"({"type":"control","action":"pause"})", first).status, 403);
}

TEST_F(LivePage, StateCarriesWhatThePageHasNotSeen) {
    shared.run = 2;
    shared.svg_id = 7;
    shared.svg = "<svg/>";
    shared.timeline = "  0:00.000  key F8 down\n";
    shared.log = "#Varnel Log\r\n";
    shared.state = {{"frame", 12}};
    auto json = nlohmann::json::parse(
        get("/api/state", "", {{"run", "2"}, {"svg", "7"}, {"tl", "12"}, {"log", "0"}}).body);
    EXPECT_FALSE(json.contains("svg")); // the page has this drawing
    EXPECT_EQ(json["timeline"]["text"], "key F8 down\n");
    EXPECT_EQ(json["log"]["text"], "#Varnel Log\r\n");
    EXPECT_EQ(json["state"]["frame"], 12);
    // After a restart (another run) everything comes again from the start.
    json = nlohmann::json::parse(
        get("/api/state", "", {{"run", "1"}, {"svg", "7"}, {"tl", "12"}}).body);
    EXPECT_EQ(json["svg"], "<svg/>");
    EXPECT_EQ(json["timeline"]["at"], 0);
    // Offsets past the end, or not numbers, give nothing wrong.
    json = nlohmann::json::parse(
        get("/api/state", "", {{"run", "2"}, {"tl", "999999"}, {"log", "-1"}}).body);
    EXPECT_EQ(json["timeline"]["text"], "");
    EXPECT_EQ(json["log"]["at"], 0);
}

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

} // namespace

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
