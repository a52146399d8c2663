// Keys the page sends while the session cannot play them yet (the first file
// or a go-to replaying) wait, and then reach the game as keys it sees: a key
// pressed and released meanwhile is a tap (held one menu input window), and
// is recorded as one, so the recording replays as what the game saw.
#include "live_session_support.h"

#include "game/plugin_facts.h"
#include "platform/files.h"
#include "scenario/runner.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* duty_start = "KEYBIND: KP0010"; // F8, off duty

std::string file_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

LiveInput key(const char* name, bool down) {
    LiveInput input;
    input.kind = LiveInput::Kind::key;
    input.key = name;
    input.down = down;
    return input;
}

struct Folder {
    const std::string path = make_temp_dir("varnel-waiting-keys");
    ~Folder() { remove_dir_tree(path); }
};

// F8 pressed and released while the first file (a second of nothing) replays.
struct Session : Folder, LiveSessionThread {
    Session()
        : LiveSessionThread("wait 1s\n", [&](LiveOptions& options) { options.out_dir = path; },
                            {key("F8", true), key("F8", false)}) {}

    // The state once the game stands paused at frame, with the log and the
    // recording the page is shown then.
    void at_frame(std::uint64_t frame, std::string& log, std::string& recording) {
        state_when(
            [&](const nlohmann::json& state) {
                log = shared.log.text;
                recording = shared.recording;
                return state["frame"] == frame && state["paused"] == true;
            },
            "frame " + std::to_string(frame));
    }
};

TEST(LiveWaitingKeys, AKeyPressedWhileTheGameCannotPlayItIsATapTheGameSees) {
    const std::uint64_t file_frames = wait_frames(1000, default_frame_ms);
    const std::uint64_t tap_frames = wait_frames(menu_window_ms, default_frame_ms);
    Session session;
    std::string log, recording;
    // Played where the first file ends, its window at once though paused.
    session.at_frame(file_frames + tap_frames, log, recording);
    EXPECT_EQ(count_of(log, duty_start), 1u) << log;
    EXPECT_NE(recording.find("# live from here\npress F8\n"), std::string::npos) << recording;
    EXPECT_EQ(recording.find("down F8"), std::string::npos) << recording;

    // Sent with a go-to behind: played where the game goes to, a new branch.
    const std::uint64_t back = 30;
    session.inputs({[] {
                        LiveInput go;
                        go.kind = LiveInput::Kind::control;
                        go.control = Control::go_to;
                        go.number = static_cast<int>(back);
                        return go;
                    }(),
                    key("F8", true), key("F8", false)});
    session.at_frame(back + tap_frames, log, recording);
    EXPECT_EQ(count_of(log, duty_start), 1u) << log;
    EXPECT_NE(recording.find("wait 480ms\n# live from here\npress F8\n"), std::string::npos)
        << recording;

    // The recording replays in batch to the log the session's game wrote.
    Scenario scenario;
    std::vector<std::string> errors;
    ASSERT_TRUE(parse_scenario_text(recording, "waited.scn", scenario, errors))
        << (errors.empty() ? recording : errors.front());
    const Folder replay;
    RunOptions options;
    options.plugin_path = VARNEL_PLUGIN_PATH;
    options.out_dir = replay.path;
    std::ostringstream timeline;
    EXPECT_TRUE(run_scenario(scenario, options, timeline).passed);
    const std::string session_log = file_text(fs::path(session.path) / "live" / log_file_name);
    EXPECT_EQ(count_of(session_log, duty_start), 1u) << session_log;
    EXPECT_EQ(file_text(fs::path(replay.path) / log_file_name), session_log);
}

} // namespace
