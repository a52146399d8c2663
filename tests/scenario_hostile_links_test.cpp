// Every file a run writes is made anew in its own folder: a link or a
// hard-linked file standing at its name is replaced, never written through,
// and a write cut short leaves the file as it was and says why.
#include "live/live_trace.h"
#include "picture/frame_picture.h"
#include "scenario/run_folder.h"
#include "scenario/run_output.h"
#include "scenario_support.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// How a run writes a file: whole, or as it goes (anew, or at its end).
enum class How { whole, streamed, appended };

// Writes the file in a child process under a file-size limit (bytes; 0:
// none), as a full disk would cut it. Returns its reason, or "" when whole.
std::string write_limited(const fs::path& path, const std::string& bytes, rlim_t limit, How how) {
    const fs::path said = path.parent_path().parent_path() / "reason.txt";
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        if (limit > 0) {
            const rlimit size{limit, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        std::string reason;
        if (how == How::whole) {
            reason = write_new_file(path.string(), bytes);
        } else {
            StreamedFile file;
            int error = file.open(path, how == How::appended ? std::ios::app : std::ios::out);
            if (error == 0) {
                file.stream << bytes;
                error = file.close();
            }
            reason = error != 0 ? write_error_text(error) : "";
        }
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &none);
        std::ofstream(said, std::ios::binary) << reason;
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    return read_text(said);
}

} // namespace

TEST(VarnelSimLinks, ANewFileReplacesWhatStandsAtItsNameAndNeverWritesThroughIt) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir, const fs::path& elsewhere)> setup;
        rlim_t limit;
        std::string reason;     // "" when the file is written whole
        std::string file_after; // what the file's name then holds
        How how = How::whole;
        bool link_stays = false; // a refused link is left where it stands
    };
    const auto link_to_precious = [](const fs::path& dir, const fs::path& elsewhere) {
        fs::create_symlink(elsewhere / "precious.txt", dir / "file.txt");
    };
    const auto hard_link_to_precious = [](const fs::path& dir, const fs::path& elsewhere) {
        fs::create_hard_link(elsewhere / "precious.txt", dir / "file.txt");
    };
    const std::string fresh = std::string(8 << 10, 'n');
    const Case cases[] = {
        {"no file there yet", [](const fs::path&, const fs::path&) {}, 0, "", fresh},
        {"a file of the run's from before",
         [](const fs::path& dir, const fs::path&) { write(dir / "file.txt", "old"); }, 0, "",
         fresh},
        {"a symbolic link to a file of the user's",
         [](const fs::path& dir, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere / "precious.txt", dir / "file.txt");
         },
         0, "", fresh},
        {"a hard link to a file of the user's",
         [](const fs::path& dir, const fs::path& elsewhere) {
             fs::create_hard_link(elsewhere / "precious.txt", dir / "file.txt");
         },
         0, "", fresh},
        {"a symbolic link at the scratch name",
         [](const fs::path& dir, const fs::path& elsewhere) {
             write(dir / "file.txt", "old");
             fs::create_symlink(elsewhere / "precious.txt", dir / "file.txt.part");
         },
         0, "File exists", "old"},
        {"a full disk partway through the file",
         [](const fs::path& dir, const fs::path&) { write(dir / "file.txt", "old"); }, 4 << 10,
         "File too large", "old"},
        {"a full disk at the first byte",
         [](const fs::path& dir, const fs::path&) { write(dir / "file.txt", "old"); }, 1,
         "File too large", "old"},
        {"a symbolic link at a streamed file's name", link_to_precious, 0, "", fresh,
         How::streamed},
        {"a hard link at a streamed file's name", hard_link_to_precious, 0, "", fresh,
         How::streamed},
        {"a symbolic link at the name of a file written at its end", link_to_precious, 0,
         "Too many levels of symbolic links", "mine", How::appended, true},
        {"a hard link at the name of a file written at its end", hard_link_to_precious, 0,
         "Too many links", "mine", How::appended},
        {"a file of the run's written at its end",
         [](const fs::path& dir, const fs::path&) { write(dir / "file.txt", "old"); }, 0, "",
         "old" + fresh, How::appended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fresh_dir("links");
        const fs::path dir = root / "run";
        const fs::path elsewhere = root / "elsewhere";
        write(elsewhere / "precious.txt", "mine");
        fs::create_directories(dir);
        c.setup(dir, elsewhere);
        EXPECT_EQ(write_limited(dir / "file.txt", fresh, c.limit, c.how), c.reason);
        EXPECT_EQ(read_text(elsewhere / "precious.txt"), "mine");
        EXPECT_EQ(read_text(dir / "file.txt"), c.file_after);
        EXPECT_EQ(fs::is_symlink(dir / "file.txt"), c.link_stays);
        // The scratch copy goes with a failed write; one in the way is not the run's.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / "file.txt.part")), c.reason == "File exists");
    }
}

// A backup of a run's folder made with hard links (cp -al) shares every file
// with it: the next run into the folder, or comparison, leaves the backup
// byte for byte, marker included.
TEST(VarnelSimLinks, AHardLinkedBackupOfARunFolderIsLeftAsItWas) {
    struct Case {
        const char* what;
        std::string arguments; // before --out FOLDER FILE
    };
    const Case cases[] = {
        {"a run", ""},
        {"a comparison", "--compare " VARNEL_PLUGIN_LIB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fresh_dir("backup");
        const fs::path folder = root / "out" / "shot";
        const std::string out = c.arguments.empty() ? (root / "out").string() : folder.string();
        const fs::path file = write_file("shot.scn", "wait 50ms\npicture shot\n");
        const std::string command = c.arguments + " --out " + out + " " + file.string();
        std::string output;
        ASSERT_EQ(run_command(command, output), 0) << output;
        std::vector<std::pair<std::string, std::string>> backup;
        fs::create_directories(root / "backup");
        for (const std::string& name : tree(folder)) {
            backup.emplace_back(name, read_text(folder / name));
            fs::create_hard_link(folder / name, root / "backup" / name);
        }
        // The same name, other files: every one the run writes differs.
        write_file("shot.scn", "wait 100ms\npicture other\n");
        ASSERT_EQ(run_command(command, output), 0) << output;
        bool rewritten = false;
        for (const auto& [name, text] : backup) {
            EXPECT_EQ(read_text(root / "backup" / name), text) << name;
            rewritten =
                rewritten || (fs::exists(folder / name) && read_text(folder / name) != text);
        }
        EXPECT_TRUE(rewritten) << "the second run wrote other bytes under the same names";
    }
}

// A live session saves its recording under the second's name in --out, a
// folder others may share: whatever stands under the next seconds' names is
// replaced, never written through, and a save that fails is no success.
TEST(VarnelSimLinks, ALiveSaveIsMadeAnewOrFailsWithExitStatus4) {
    struct Case {
        const char* what;
        bool scratch_taken; // a folder at each name's scratch name, so that no save can be made
        int status;
        const char* said; // on standard output or standard error
    };
    const Case cases[] = {
        {"links to a file of the user's under the names", false, 0, "recording saved: "},
        {"the saves' scratch names taken", true, 4, "; the recording is not saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fresh_dir("live-save");
        write(root / "precious.txt", "mine");
        write(root / "first.scn", "wait 50ms\n");
        const std::time_t now = std::time(nullptr);
        for (int second = -1; second < 60; ++second) {
            const std::time_t when = now + second;
            char name[40];
            std::strftime(name, sizeof name, "live-%Y%m%d-%H%M%S.scn", std::gmtime(&when));
            fs::create_directories(root / "out");
            fs::create_symlink(root / "precious.txt", root / "out" / name);
            if (c.scratch_taken) {
                fs::create_directories(root / "out" / (std::string(name) + ".part"));
            }
        }
        std::string said;
        EXPECT_EQ(play_live_session(root / "out", root / "first.scn", said), c.status);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find("recording saved") == std::string::npos, c.scratch_taken) << said;
        EXPECT_EQ(read_text(root / "precious.txt"), "mine");
        int saves = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(root / "out")) {
            if (entry.is_regular_file() && !entry.is_symlink()) {
                ++saves;
                EXPECT_EQ(read_text(entry.path()).rfind("# Played live", 0), 0u);
            }
        }
        EXPECT_EQ(saves, c.scratch_taken ? 0 : 1);
    }
}

// A live session's trace is taken back to a past frame when the session
// travels there. It is cut through the file it has open: a link put at its
// name meanwhile (the file moved aside) is never followed, and the trace goes
// on from the frame it was taken back to, its limit's closing line included.
TEST(VarnelSimLinks, ALiveTraceTakenBackLeavesALinkAtItsNameAlone) {
    const fs::path root = fresh_dir("live-trace");
    const std::string precious(100, 'm');
    write(root / "elsewhere" / "precious.txt", precious);
    fs::create_directories(root / "run");
    const fs::path name = root / "run" / "trace.txt";
    const fs::path aside = root / "run" / "moved.txt";
    LiveTrace trace;
    live_trace_begin(trace, name.string());
    // Room for four 14-byte lines: the fifth is cut.
    trace.file.limit = 60;
    const auto play = [&](std::uint64_t frame) {
        live_trace_call(trace, frame, 100 + frame, "call(" + std::to_string(frame) + ")");
        live_trace_frame(trace, frame);
    };
    for (std::uint64_t frame = 1; frame <= 3; ++frame) {
        play(frame);
    }
    fs::rename(name, aside);
    fs::create_symlink(root / "elsewhere" / "precious.txt", name);

    live_trace_back_to(trace, 1);
    EXPECT_EQ(trace.file.error, 0);
    EXPECT_EQ(read_text(aside), "1 101 call(1)\n");
    for (std::uint64_t frame = 2; frame <= 6; ++frame) {
        play(frame);
    }
    const std::string closing =
        "... trace cut here: it reached its limit of 0 MiB (--trace-limit)\n";
    const std::string four = "1 101 call(1)\n2 102 call(2)\n3 103 call(3)\n4 104 call(4)\n";
    // Taken back from past the cut, to before it: the cut comes again.
    trace.file.file.flush();
    EXPECT_EQ(read_text(aside), four + closing);
    EXPECT_EQ(trace.frame_end.back(), four.size() + closing.size());
    live_trace_back_to(trace, 3);
    play(4);
    play(5);
    live_trace_end(trace);
    EXPECT_EQ(read_text(aside), four + closing);
    EXPECT_EQ(read_text(root / "elsewhere" / "precious.txt"), precious);
    EXPECT_TRUE(fs::is_symlink(name));
}

// A PNG is converted into a file made anew under its scratch name, then
// renamed over its name: a link at either name is never written through, and
// one at the scratch name fails the picture and stays where it stands.
TEST(VarnelSimLinks, APngNeverWritesThroughALinkAtItsNames) {
    if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no rsvg-convert here";
    }
    struct Case {
        const char* what;
        const char* link; // where the link to the user's file stands
        Conversion conversion;
    };
    const Case cases[] = {
        {"a link at the picture's name", "shot.png", Conversion::done},
        {"a link at its scratch name", "shot.png.part", Conversion::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fresh_dir("png-links");
        write(root / "elsewhere" / "precious.txt", "mine");
        fs::create_directories(root / "run");
        fs::create_symlink(root / "elsewhere" / "precious.txt", root / "run" / c.link);
        const FrameDrawing frame;
        EXPECT_EQ(write_frame_png(frame, 64, 36, (root / "run" / "shot.png").string()),
                  c.conversion);
        EXPECT_EQ(read_text(root / "elsewhere" / "precious.txt"), "mine");
        const bool made = c.conversion == Conversion::done;
        EXPECT_EQ(read_text(root / "run" / "shot.png").rfind("\x89PNG", 0) == 0, made);
        EXPECT_EQ(fs::is_symlink(root / "run" / "shot.png.part"), !made);
    }
}
