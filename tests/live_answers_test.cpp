// What the live page's server answers: only its page and data, the tables
// the page builds its controls from, which tab controls the session, and
// the state with what the page has not seen yet.
#include "game/plugin_facts.h"
#include "live/break_points.h"
#include "live/request.h"
#include "live_page_fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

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

// The page takes its keys, events and choices from the server, so it sends
// only what the server takes: each of the plugin's keys once, with the
// browser keys that play it; each event the server takes, with what it
// needs and what its button shows; the speeds, wanted levels, screen sizes
// and break point kinds it offers; and no button or choice of its own.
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
        EXPECT_FALSE(row["group"].get<std::string>().empty()) << row;
        EXPECT_FALSE(row["label"].get<std::string>().empty()) << row;
        ASSERT_EQ(arguments.count(row["argument"]), 1u) << row;
        LiveInput input;
        std::string error;
        EXPECT_TRUE(parse_live_input(R"({"type":"event","action":")" + name + '"' +
                                         arguments.at(row["argument"]) + "}",
                                     input, error))
            << name << ": " << error;
    }
    EXPECT_EQ(events.size(), tables["events"].size()); // each once

    // Every other choice the page offers is one the server takes.
    const auto taken = [](const std::string& body) {
        LiveInput input;
        std::string error;
        EXPECT_TRUE(parse_live_input(body, input, error)) << body << ": " << error;
    };
    for (const auto& speed : tables["speeds"]) {
        taken(R"({"type":"control","action":"speed","number":)" + speed["speed"].dump() + "}");
        EXPECT_FALSE(speed["label"].get<std::string>().empty()) << speed;
    }
    ASSERT_FALSE(tables["wanted_levels"].empty());
    for (const auto& level : tables["wanted_levels"]) {
        taken(R"({"type":"event","action":"give-wanted","number":)" + level.dump() + "}");
    }
    ASSERT_FALSE(tables["screen_sizes"].empty());
    for (const auto& size : tables["screen_sizes"]) {
        taken(R"({"type":"event","action":"screen","width":)" + size[0].dump() + R"(,"height":)" +
              size[1].dump() + "}");
    }
    std::vector<std::string> kinds;
    for (const auto& kind : tables["break_kinds"]) {
        kinds.push_back(kind["kind"]);
        EXPECT_FALSE(kind["label"].get<std::string>().empty()) << kind;
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{std::string(break_kind_name(BreakKind::log)),
                                               std::string(break_kind_name(BreakKind::native)),
                                               std::string(break_kind_name(BreakKind::menu))}));

    // The page builds those buttons and choices, and keeps none of its own;
    // the controls it names (its buttons', and those its scripts send) are
    // the server's.
    const std::string page = live_page_html;
    for (const char* own : {"data-event=\"", "data-speed=\"", "<option"}) {
        EXPECT_EQ(page.find(own), std::string::npos) << own;
    }
    std::set<std::string> controls;
    for (const auto& control : tables["controls"]) {
        controls.insert(control["control"]);
    }
    const std::regex named(
        R"re((?:data-control="|type: "control", action: "|action = ")([a-z-]+)")re");
    std::set<std::string> sent;
    for (auto at = std::sregex_iterator(page.begin(), page.end(), named);
         at != std::sregex_iterator(); ++at) {
        sent.insert((*at)[1]);
    }
    // Both forms are found: a button's and the scripts'.
    for (const char* control : {"pause", "restart", "resume", "go-to", "speed"}) {
        EXPECT_EQ(sent.count(control), 1u) << control;
    }
    for (const std::string& control : sent) {
        EXPECT_EQ(controls.count(control), 1u) << control;
    }
}

// The page's first-time hint and the legend's heading say which keys do
// what: each is held to the key the tables serve for that browser key.
TEST_F(LivePage, TheHintAndTheLegendSayWhatTheKeysDo) {
    const auto tables = nlohmann::json::parse(get("/api/tables").body);
    const auto key_of = [&](const std::string& code) {
        for (const auto& key : tables["keys"]) {
            for (const auto& browser : key["browser"]) {
                if (browser == code) {
                    return key;
                }
            }
        }
        ADD_FAILURE() << "no key is played by " << code;
        return nlohmann::json::object();
    };
    const std::string page = live_page_html;
    const std::size_t hint_at = page.find("<div id=\"hint\">");
    ASSERT_NE(hint_at, std::string::npos);
    // As shown: a line break in the source is a space.
    const std::string hint = std::regex_replace(
        page.substr(hint_at, page.find("</div>", hint_at) - hint_at), std::regex(R"(\s+)"), " ");
    const std::size_t legend_at = page.find("<h2>Keys:");
    ASSERT_NE(legend_at, std::string::npos);
    const std::string legend = page.substr(legend_at, page.find("</h2>", legend_at) - legend_at);
    struct Said {
        const std::string& where;
        const char* words;
        const char* code;   // the browser key it names
        const char* label;  // as the legend names that key
        const char* action; // part of what the plugin does with it
    };
    const Said said[] = {
        {hint, "F8: go on duty", "F8", "F8", "go on duty"},
        {hint, "↑ and ↓ (or Numpad 8 and 2) move", "ArrowUp", "Numpad 8", "menu: up"},
        {hint, "↑ and ↓ (or Numpad 8 and 2) move", "ArrowDown", "Numpad 2", "menu: down"},
        {hint, "Space selects", "Space", "Space", "menu: select"},
        {hint, "Backspace goes back", "Backspace", "Backspace", "menu: back"},
        {legend, "↑ and ↓ act as Numpad 8 and 2", "ArrowUp", "Numpad 8", "menu: up"},
        {legend, "↑ and ↓ act as Numpad 8 and 2", "ArrowDown", "Numpad 2", "menu: down"},
    };
    for (const Said& one : said) {
        EXPECT_NE(one.where.find(one.words), std::string::npos) << one.words;
        const auto key = key_of(one.code);
        EXPECT_EQ(key.value("label", "").rfind(one.label, 0), 0u) << one.code << ": " << key;
        EXPECT_NE(key.value("action", "").find(one.action), std::string::npos)
            << one.code << ": " << key;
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

// Each line of the timeline and the log comes with its frame as data, by
// its number, so the page reads no frame from the text.
TEST_F(LivePage, StateCarriesWhatThePageHasNotSeen) {
    shared.run = 2;
    shared.svg_id = 7;
    shared.svg = "<svg/>";
    const std::string header = "== live  (start tick 100000, screen 1920x1080)\n";
    shared.timeline.append(header + "  0:00.000  key F8 down\n", 0);
    shared.timeline.append("  0:00.016  log  #Varnel Log\n", 1);
    shared.log.append("#Varnel Log\r\nKEYBIND: KP0010\r\n", 1);
    shared.log.append("KEYB"); // written in part: no line, no frame yet
    shared.state = {{"frame", 12}};
    const std::string from_second = std::to_string(header.size() + 2);
    auto json = nlohmann::json::parse(
        get("/api/state", "", {{"run", "2"}, {"svg", "7"}, {"tl", from_second}, {"log", "0"}})
            .body);
    EXPECT_FALSE(json.contains("svg")); // the page has this drawing
    EXPECT_EQ(json["timeline"]["text"], "0:00.000  key F8 down\n  0:00.016  log  #Varnel Log\n");
    // The lines it ends: number 1 (the one begun before) and 2.
    EXPECT_EQ(json["timeline"]["line"], 1);
    EXPECT_EQ(json["timeline"]["frames"], (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(json["timeline"]["next"], shared.timeline.text.size());
    EXPECT_EQ(json["log"]["text"], "#Varnel Log\r\nKEYBIND: KP0010\r\nKEYB");
    EXPECT_EQ(json["log"]["frames"], (std::vector<std::uint64_t>{1, 1}));
    EXPECT_EQ(json["state"]["frame"], 12);
    // After a restart (another run) everything comes again from the start.
    json = nlohmann::json::parse(
        get("/api/state", "", {{"run", "1"}, {"svg", "7"}, {"tl", "12"}}).body);
    EXPECT_EQ(json["svg"], "<svg/>");
    EXPECT_EQ(json["timeline"]["at"], 0);
    EXPECT_EQ(json["timeline"]["frames"], (std::vector<std::uint64_t>{0, 0, 1}));
    // Offsets past the end, or not numbers, give nothing wrong.
    json = nlohmann::json::parse(
        get("/api/state", "", {{"run", "2"}, {"tl", "999999"}, {"log", "-1"}}).body);
    EXPECT_EQ(json["timeline"]["text"], "");
    EXPECT_TRUE(json["timeline"]["frames"].empty());
    EXPECT_EQ(json["log"]["at"], 0);

    // A text longer than one answer holds comes in parts: each line's frame
    // with the part that ends it.
    shared.timeline.clear();
    const std::string line(99, 'x');
    for (std::uint64_t frame = 0; frame < 1000; ++frame) {
        shared.timeline.append(line + "\n", frame);
    }
    std::vector<std::uint64_t> frames;
    for (std::size_t at = 0; at < shared.timeline.text.size();) {
        json = nlohmann::json::parse(
            get("/api/state", "", {{"run", "2"}, {"tl", std::to_string(at)}}).body);
        EXPECT_EQ(json["timeline"]["line"], frames.size());
        for (const auto& frame : json["timeline"]["frames"]) {
            frames.push_back(frame);
        }
        ASSERT_GT(json["timeline"]["next"].get<std::size_t>(), at);
        at = json["timeline"]["next"];
    }
    ASSERT_EQ(frames.size(), 1000u);
    for (std::uint64_t frame = 0; frame < 1000; ++frame) {
        EXPECT_EQ(frames[frame], frame);
    }
}

// The page's copy of a text follows it through growth, a line ended in
// pieces, and a cut (a log written anew) followed by more.
TEST(LiveText, ACopyFollowsWhatTheTextGainedAndLost) {
    FramedText text;
    FramedText copy;
    text.append("one\ntw", 3);
    text.bring(copy);
    text.append("o\n");
    text.frame_lines(4);
    text.append("three\n", 5);
    text.bring(copy);
    EXPECT_EQ(copy.text, text.text);
    EXPECT_EQ(copy.line_ends, (std::vector<std::size_t>{4, 8, 14}));
    EXPECT_EQ(copy.line_frames, (std::vector<std::uint64_t>{3, 4, 5}));
    text.cut(6); // "one\ntw"
    text.append("ice\n", 9);
    text.bring(copy);
    EXPECT_EQ(copy.text, "one\ntwice\n");
    EXPECT_EQ(copy.line_ends, (std::vector<std::size_t>{4, 10}));
    EXPECT_EQ(copy.line_frames, (std::vector<std::uint64_t>{3, 9}));
}

} // namespace
