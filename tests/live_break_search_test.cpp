// Back to the previous break point in a whole session: the last frame
// strictly before the one on screen in which a break point held, found by
// replaying and scanning the frames before it; none, said so; no break
// points, said at once. Every break point here is added after its frames were
// first played, which is what the search is for.
#include "live_session_support.h"

#include "live/break_search.h"
#include "scenario/runner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t frame_ms = 16;

// On duty as the demo goes, then fire and rescue, and two seconds later the
// paramedics: each key's line is written in the first frame that sees it
// down (the key commands are idle by then), so in the frame after its hold
// begins.
constexpr const char* first_file =
    "hold F8 200ms\n"
    "wait-until menu \"Select Officer\" on \"Male LSPD\" within 5s\n"
    "press BACK\n"
    "wait-until menu \"Partners\" on \"None\" within 2s\n"
    "press SPACE\n"
    "wait-until menu \"Select Vehicle\" on \"LSPD Stanier\" within 2s\n"
    "press SPACE\n"
    "wait-until not menu within 2s\n"
    "wait 2.5s\n"
    "hold F5 200ms\n"
    "wait 2s\n"
    "hold F6 200ms\n"
    "wait 1s\n";

struct Session : LiveSessionThread {
    // search_processes 0: one stretch after another in the session's game.
    Session(std::uint64_t checkpoint_every, int search_processes, std::string out_dir = {})
        : LiveSessionThread(first_file, [=](LiveOptions& options) {
              options.checkpoint_every = checkpoint_every;
              options.search_processes = search_processes;
              options.out_dir = out_dir;
          }) {}

    void add_break(const char* written) {
        LiveInput input;
        input.kind = LiveInput::Kind::break_point;
        std::string error;
        ASSERT_TRUE(parse_break_point(written, input.break_point, error)) << error;
        inputs({input});
    }
    // Back to the break point before frame from, where the game is paused.
    nlohmann::json back_from(std::uint64_t from) {
        // A go-to clears what the last search found: so the state waited
        // for is one published after it.
        control(Control::go_to, static_cast<int>(from));
        state_when(
            [&](const nlohmann::json& state) {
                return state["frame"] == from && state["paused"] == true &&
                       state["breaks"]["searched"] == "";
            },
            "frame " + std::to_string(from));
        control(Control::back_to_break);
        return state_when(
            [](const nlohmann::json& state) {
                return state["paused"] == true && state["breaks"]["searched"] != "" &&
                       state["breaks"]["searching"] == false;
            },
            "the search's end from frame " + std::to_string(from));
    }
};

// How far back a search went, as the line beside the button says it:
// "(searched back to frame 448, 4 stretches)".
struct HowFar {
    unsigned long long back = 0;
    int stretches = 0;
};
HowFar how_far(const std::string& searched) {
    HowFar far;
    const std::size_t at = searched.find("(searched back to frame ");
    EXPECT_NE(at, std::string::npos) << searched;
    if (at != std::string::npos) {
        EXPECT_EQ(std::sscanf(searched.c_str() + at, "(searched back to frame %llu, %d stretch",
                              &far.back, &far.stretches),
                  2)
            << searched;
    }
    return far;
}

// Without checkpoints (each stretch a fresh game from frame 0), with the
// session's own and with one every 64 frames, so that going back from one
// line to the other crosses several; the stretches scanned one after another
// in the session's game, and side by side in game processes of their own.
TEST(LiveBreakSearch, GoesToTheLastFrameBeforeInWhichABreakPointHeld) {
    for (const int processes : {0, 4})
        for (const std::uint64_t every :
             {std::uint64_t{0}, LiveOptions{}.checkpoint_every, std::uint64_t{64}}) {
            SCOPED_TRACE("checkpoints every " + std::to_string(every) + " frames, " +
                         std::to_string(processes) + " search processes");
            Session session(every, processes);
            const nlohmann::json end = session.state_when(
                [](const nlohmann::json& state) { return state["paused"] == true; },
                "the first file");
            const std::uint64_t frames = end["frames"];
            const std::uint64_t hold = wait_frames(200, frame_ms);
            const std::uint64_t f6_down = frames - wait_frames(1000, frame_ms) - hold;
            const std::uint64_t f5_down = f6_down - wait_frames(2000, frame_ms) - hold;
            const std::uint64_t fire = f5_down + 1, paramedics = f6_down + 1;

            // None set: said at once, the game left where it is.
            session.control(Control::back_to_break);
            const nlohmann::json none_set = session.state_when(
                [](const nlohmann::json& state) { return state["breaks"]["searched"] != ""; },
                "no break points");
            EXPECT_EQ(none_set["breaks"]["searched"],
                      "no break points are set: add one, then go back to where it held");
            EXPECT_EQ(none_set["frame"], frames);

            session.add_break("log:KEYBIND: KP003");
            const struct {
                std::uint64_t from;
                std::uint64_t found; // 0: none held before it
            } cases[] = {
                {frames, paramedics},
                {paramedics + 40, paramedics},
                {paramedics, fire}, // the one held in the frame on screen does not count
                {fire + 1, fire},
                {fire, 0},
                {fire - 1, 0},
                {1, 0},
                {0, 0},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE("from frame " + std::to_string(c.from));
                const nlohmann::json found = session.back_from(c.from);
                const std::string searched = found["breaks"]["searched"];
                const std::string before = "before frame " + std::to_string(c.from);
                if (c.from <= 1) {
                    EXPECT_EQ(searched,
                              "no break point held " + before + " (no frame was played before it)");
                } else {
                    const HowFar far = how_far(searched);
                    EXPECT_LE(far.back, c.found);
                    if (every == 0) {
                        EXPECT_EQ(far.stretches, 1);
                    } else if (every == 64 && c.found == fire && c.from == paramedics) {
                        // 138 frames back: the stretches end at checkpoints.
                        EXPECT_GE(far.stretches, 2);
                        EXPECT_GT(far.back, 0u);
                    }
                }
                if (c.found == 0) {
                    EXPECT_EQ(found["frame"], c.from);
                    EXPECT_EQ(searched.rfind("no break point held " + before + " (", 0), 0u);
                    EXPECT_EQ(found["breaks"]["stopped"], "");
                    continue;
                }
                EXPECT_EQ(found["frame"], c.found);
                const std::string line = c.found == fire ? "KEYBIND: KP0030" : "KEYBIND: KP0031";
                const std::string stopped = found["breaks"]["stopped"];
                EXPECT_EQ(stopped.rfind("back at log:KEYBIND: KP003: KORVAN.log line \"" + line +
                                            "\" at ",
                                        0),
                          0u)
                    << stopped;
                EXPECT_NE(stopped.find("(frame " + std::to_string(c.found) + ")"),
                          std::string::npos)
                    << stopped;
                EXPECT_EQ(searched.rfind("the last break point " + before + " held in frame " +
                                             std::to_string(c.found) + " (",
                                         0),
                          0u)
                    << searched;
                EXPECT_NE(searched.find("): " + stopped.substr(8)), std::string::npos) << searched;
            }
        }
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// This process's children: the session's game processes and checkpoints.
std::size_t children() {
    std::size_t count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (std::string pid; in >> pid;) {
            ++count;
        }
    }
    return count;
}

// Stretches scanned side by side write nothing the session keeps: its
// KORVAN.log and timeline.txt are byte for byte what they were, and once the
// search has ended no scan's folder or game process is left.
TEST(LiveBreakSearch, StretchesScannedSideBySideLeaveTheSessionsFilesAlone) {
    const fs::path work =
        fs::temp_directory_path() / ("varnel-scan-test-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "tmp");
    setenv("TMPDIR", (work / "tmp").c_str(), 1);
    {
        Session session(64, 4, (work / "out").string());
        const nlohmann::json end = session.state_when(
            [](const nlohmann::json& state) { return state["paused"] == true; }, "the first file");
        const fs::path live = work / "out" / "live";
        const std::string log = file_bytes(live / "KORVAN.log");
        const std::string timeline = file_bytes(live / "timeline.txt");
        ASSERT_NE(log.find("KEYBIND: KP0031"), std::string::npos);
        const std::size_t processes = children();

        session.add_break("log:never written");
        const nlohmann::json none = session.back_from(end["frames"]);
        const std::string searched = none["breaks"]["searched"];
        EXPECT_EQ(searched.rfind("no break point held before frame ", 0), 0u) << searched;
        EXPECT_GE(how_far(searched).stretches, 4);
        EXPECT_EQ(file_bytes(live / "KORVAN.log"), log);
        EXPECT_EQ(file_bytes(live / "timeline.txt"), timeline);
        EXPECT_EQ(children(), processes);
        for (const auto& entry : fs::directory_iterator(work / "tmp")) {
            EXPECT_EQ(entry.path().filename().string().rfind("varnel-scan", 0), std::string::npos)
                << entry.path();
        }
    }
    unsetenv("TMPDIR");
    fs::remove_all(work);
}

// The stretches a search scans, start by start, with a break point held in
// the frames given: each stretch is the frames after a start up to the next
// one (that frame included) or the frame before the one searched from, and
// reaches back at least as far again as all those before it.
TEST(LiveBreakSearch, StretchesGoBackStartByStartToTheLastFrameThatHeld) {
    const std::vector<std::uint64_t> few = {0, 100, 250, 400};
    const std::vector<std::uint64_t> every_100 = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900};
    const std::vector<std::uint64_t> held = {50, 250, 251};
    struct Stretch {
        std::uint64_t start, upper;
    };
    const struct {
        const std::vector<std::uint64_t>& starts;
        std::uint64_t from;
        std::vector<Stretch> stretches;
        std::uint64_t found; // 0: none
        std::uint64_t longest = unknown_frames;
    } cases[] = {
        {few, 500, {{400, 499}, {250, 400}}, 251}, // across two starts
        {few, 251, {{100, 250}}, 250},             // strictly before
        {few, 250, {{100, 249}, {0, 100}}, 50},    // the start's own frame is its stretch's last
        {few, 401, {{250, 400}}, 251},
        {few, 101, {{0, 100}}, 50},
        {few, 50, {{0, 49}}, 0},
        {few, 1, {}, 0},
        {few, 0, {}, 0},
        // Growing: 100 frames, then 100, 200 and 400.
        {every_100, 1000, {{900, 999}, {800, 900}, {600, 800}, {200, 600}}, 251},
        {every_100, 300, {{200, 299}}, 251},
        // None longer than 100 frames, as when scanned side by side.
        {every_100,
         1000,
         {{900, 999},
          {800, 900},
          {700, 800},
          {600, 700},
          {500, 600},
          {400, 500},
          {300, 400},
          {200, 300}},
         251,
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from frame " + std::to_string(c.from));
        BreakSearch search;
        std::vector<Stretch> scanned;
        for (bool more = search_begin(search, c.from, c.starts); more;
             more = search.held == 0 && search_back(search, c.starts, c.longest)) {
            scanned.push_back({search.start, search.upper});
            for (std::uint64_t frame = search.start + 1; frame <= search.upper; ++frame) {
                const bool holds = std::find(held.begin(), held.end(), frame) != held.end();
                search_frame(search, frame,
                             holds ? "log:X (frame " + std::to_string(frame) + ")" : "");
            }
            // Frames played on the way to the stretch, or past it, are not its.
            search_frame(search, search.start, "before");
            search_frame(search, search.upper + 1, "after");
        }
        ASSERT_EQ(scanned.size(), c.stretches.size());
        for (std::size_t i = 0; i < scanned.size(); ++i) {
            EXPECT_EQ(scanned[i].start, c.stretches[i].start) << i;
            EXPECT_EQ(scanned[i].upper, c.stretches[i].upper) << i;
        }
        EXPECT_EQ(search.held, c.found);
        EXPECT_EQ(search.held_text,
                  c.found == 0 ? "" : "log:X (frame " + std::to_string(c.found) + ")");
    }
}

} // namespace
