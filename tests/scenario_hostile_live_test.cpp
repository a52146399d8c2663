// A live session keeps the run-folder rule: it checks everything before it
// touches its folder, and its marker names every file it makes.
#include "scenario/run_folder.h"
#include "scenario_support.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// A loopback port held by this process until the socket is closed.
int taken_port(int& socket_fd) {
    socket_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(socket_fd, 1);
    socklen_t size = sizeof address;
    getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

} // namespace

TEST(VarnelSimLive, ARefusedSessionLeavesTheEarlierSessionsFilesAsTheyWere) {
    const fs::path root = fresh_dir("live-refused");
    const fs::path first = write_file("live-first.scn", "wait 50ms\npicture shot\n");
    const fs::path typo = write_file("live-typo.scn", "wait 50ms\nwiat 1s\n");
    std::string said;
    ASSERT_EQ(play_live_session(root / "out", first, said, "0", "shot.svg"), 0) << said;
    int held = -1;
    const std::string port = std::to_string(taken_port(held));
    struct Case {
        const char* what;
        fs::path first;
        std::string port;
        const char* message;
    };
    const Case cases[] = {
        {"a port in use", first, port, "varnel-sim: "},
        {"a first file with a typo", typo, "0", "wiat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = folder_contents(root);
        EXPECT_EQ(play_live_session(root / "out", c.first, said, c.port), 2) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_EQ(folder_contents(root), before);
    }
    close(held);
}

// The pictures a session's first file takes are the session's files: the
// next session, or a check of the folder, finds nothing but run files.
TEST(VarnelSimLive, TheFirstFilesPicturesAreInTheMarker) {
    const fs::path root = fresh_dir("live-pictures");
    const fs::path first = write_file("live-first.scn", "wait 50ms\npicture shot\n");
    std::string said;
    ASSERT_EQ(play_live_session(root / "out", first, said, "0", "shot.svg"), 0) << said;
    EXPECT_EQ(run_folder_problem(root / "out" / "live"), "");
    EXPECT_EQ(play_live_session(root / "out", first, said, "0", "shot.svg"), 0) << said;
}

// A file means one thing in every mode: played first in a live session it
// plays as in a batch run, and the session's recording replays the same.
TEST(VarnelSimLive, AFirstFilePlaysAsInABatchRunAndItsRecordingReplaysSo) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBFwait 50ms\npicture a\n"},
        {"lines ending in CR LF", "wait 50ms\r\npicture a\r\n"},
        {"a canvas of its own", "canvas 1920 1080\nwait 50ms\npicture a\n"},
        {"a byte-order mark before a setting", "\xEF\xBB\xBF"
                                               "canvas 1920 1080\nwait 50ms\npicture a\n"},
    };
    // The timeline's first line after the file's name: its settings.
    const auto settings = [](const std::string& timeline) {
        const std::size_t start = timeline.find("  (");
        return start == std::string::npos ? timeline
                                          : timeline.substr(start, timeline.find('\n') - start);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fresh_dir("live-meaning");
        const fs::path file = write_file("meaning.scn", c.text);
        std::string said;
        ASSERT_EQ(play_live_session(root / "live-out", file, said, "0", "a.svg"), 0) << said;
        ASSERT_EQ(run_command("--out " + (root / "batch").string() + " " + file.string(), said), 0)
            << said;
        const std::string batch = settings(read_text(root / "batch" / "meaning" / "timeline.txt"));
        EXPECT_EQ(settings(read_text(root / "live-out" / "live" / "timeline.txt")), batch);
        fs::path recording;
        for (const fs::directory_entry& entry : fs::directory_iterator(root / "live-out")) {
            recording = entry.path().extension() == ".scn" ? entry.path() : recording;
        }
        ASSERT_FALSE(recording.empty());
        ASSERT_EQ(
            run_command("--out " + (root / "replay").string() + " " + recording.string(), said), 0)
            << said;
        const fs::path replayed = root / "replay" / recording.stem();
        EXPECT_EQ(settings(read_text(replayed / "timeline.txt")), batch);
        EXPECT_EQ(read_text(replayed / "a.svg"), read_text(root / "batch" / "meaning" / "a.svg"));
    }
}
