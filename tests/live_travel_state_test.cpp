// A go-to shows what first play showed at that frame: the picture, the fade
// overlay, the map, the HUD's state, the clock, the timeline and KORVAN.log
// as the plugin left it, for frames before, inside and after the fade going
// on duty makes; and playing on from there goes on as first play did. So
// with the game restored from a checkpoint at the frame, or before it, or
// replayed from frame 0 by a fresh game.
#include "live_session_support.h"
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the page is shown of one frame, but for what tells the present from
// the past (the scrubber's end, "ahead", the cuts).
struct Shown {
    nlohmann::json state;
    std::string svg;
    std::string timeline;
    std::vector<std::uint64_t> timeline_frames; // each line's, as the page is given them
    std::vector<std::uint64_t> log_frames;
    std::string log_file;      // KORVAN.log as the plugin left it
    std::string timeline_file; // timeline.txt (the game writes it buffered)
};

std::string file_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The session's files go here.
struct Folder {
    const std::string path = make_temp_dir("varnel-travel-state");
    ~Folder() { remove_dir_tree(path); }
};

// The demo's opening: F8 puts the player on duty, fading the screen out and
// in again.
struct Session : Folder, LiveSessionThread {
    explicit Session(std::uint64_t checkpoint_every)
        : LiveSessionThread("hold F8 200ms\n", [&](LiveOptions& options) {
              options.checkpoint_every = checkpoint_every;
              options.out_dir = path;
          }) {}

    Shown shown_of(const nlohmann::json& state) const {
        nlohmann::json kept;
        for (const char* key : {"frame", "tick", "game_time", "overlay", "map", "partners",
                                "subject", "subject_vehicle", "failure"}) {
            kept[key] = state[key];
        }
        const std::filesystem::path live = std::filesystem::path(path) / "live";
        return {kept,
                shared.svg,
                shared.timeline.text,
                shared.timeline.line_frames,
                shared.log.line_frames,
                file_text(live / "KORVAN.log"),
                file_text(live / "timeline.txt")};
    }

    // What is shown once the game stands paused at frame.
    Shown at_frame(std::uint64_t frame) {
        Shown shown;
        state_when(
            [&](const nlohmann::json& state) {
                if (state["frame"] != frame || state["paused"] != true) {
                    return false;
                }
                shown = shown_of(state);
                return true;
            },
            "frame " + std::to_string(frame));
        return shown;
    }
};

void expect_same(const Shown& again, const Shown& first, const std::string& how) {
    EXPECT_EQ(again.state.dump(), first.state.dump()) << how;
    EXPECT_EQ(again.svg, first.svg) << how;
    EXPECT_EQ(again.timeline, first.timeline) << how;
    EXPECT_EQ(again.timeline_frames, first.timeline_frames) << how;
    EXPECT_EQ(again.log_frames, first.log_frames) << how;
    EXPECT_EQ(again.log_file, first.log_file) << how;
    // What of the timeline is written out is the timeline shown, so far.
    EXPECT_EQ(again.timeline_file, again.timeline.substr(0, again.timeline_file.size())) << how;
}

// A timeline line's frame, as the page is given it, is its game time over
// the frame's 16 ms ("  0:01.520  ..." is frame 95); the run's heading,
// written before any frame, is frame 0's.
void expect_frames_by_game_time(const Shown& shown) {
    std::istringstream lines(shown.timeline);
    std::string line;
    for (std::size_t number = 0; std::getline(lines, line); ++number) {
        ASSERT_LT(number, shown.timeline_frames.size()) << line;
        unsigned minutes = 0, seconds = 0, ms = 0;
        if (std::sscanf(line.c_str(), " %u:%2u.%3u", &minutes, &seconds, &ms) == 3) {
            EXPECT_EQ(shown.timeline_frames[number], ((minutes * 60 + seconds) * 1000 + ms) / 16)
                << line;
        } else if (line.rfind("== ", 0) == 0 && number == 0) {
            EXPECT_EQ(shown.timeline_frames[number], 0u) << line;
        }
    }
}

// Checkpoints every 16 frames (restored at, or up to 15 frames before, the
// frame), the session's own spacing (128: from frame 0 or 128), none.
class LiveTravelState : public ::testing::TestWithParam<std::uint64_t> {};
INSTANTIATE_TEST_SUITE_P(Checkpoints, LiveTravelState, ::testing::Values(16, 128, 0));

TEST_P(LiveTravelState, AGoToShowsWhatFirstPlayShowedFadesIncluded) {
    Session session(GetParam());
    // The hold's frames, then one by one through the fade out, the fade in
    // and the first menu (1.5 s each way: about 94 frames).
    const nlohmann::json opened = session.at_frame(13).state;
    ASSERT_EQ(opened["frame"], 13);
    std::vector<Shown> first(13 + 1);
    first[13] = session.at_frame(13);
    constexpr std::uint64_t last = 13 + 220;
    for (std::uint64_t frame = 14; frame <= last; ++frame) {
        session.control(Control::step);
        first.push_back(session.at_frame(frame));
    }
    // Every kind of frame: before the fade, fading out, black, fading in,
    // in the menu; and those where the fade turns.
    std::set<std::uint64_t> targets;
    float fade_before = 0;
    bool faded = false;
    for (std::uint64_t frame = 13; frame <= last; ++frame) {
        const float fade = first[frame].state["overlay"]["fade"];
        if (fade != fade_before || frame % 9 == 0) {
            targets.insert(frame);
        }
        faded = faded || fade > 0.2f;
        fade_before = fade;
    }
    ASSERT_TRUE(faded) << "the opening shows no fade";
    expect_frames_by_game_time(first[last]);
    EXPECT_FALSE(first[last].log_frames.empty());
    for (auto at = targets.rbegin(); at != targets.rend(); ++at) {
        session.control(Control::go_to, static_cast<int>(*at));
        expect_same(session.at_frame(*at), first[*at], "go-to " + std::to_string(*at));
    }

    // Playing on from inside the fade: the new branch's frames are first
    // play's.
    for (const std::uint64_t from : {150u, 40u}) { // the later first: a cut ends the branch
        session.control(Control::go_to, static_cast<int>(from));
        session.at_frame(from);
        session.controls({Control::resume, Control::pause});
        for (std::uint64_t frame = from + 1; frame <= from + 3; ++frame) {
            session.control(Control::step);
            expect_same(session.at_frame(frame), first[frame],
                        "played on from " + std::to_string(from));
        }
    }
}

} // namespace
