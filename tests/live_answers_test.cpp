// What the live page's server answers: only its page and data, the tables
// the page builds its controls from, which tab controls the session, and
// the state with what the page has not seen yet.
#include "game/plugin_facts.h"
#include "live/request.h"
#include "live_page_fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <regex>
#include <set>
#include <string>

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

} // namespace
