// The output folder as careless scripts and users leave it: a run clears
// only a folder a run made, and only of run files; two runs never share a
// folder; and --check tells what the run would.
#include "scenario/run_folder.h"
#include "scenario_support.h"

#include <csignal>
#include <functional>
#include <thread>

namespace {

// Everything under dir with its contents, to show what a command left alone.
std::vector<std::string> snapshot(const fs::path& dir) {
    std::vector<std::string> shot;
    for (const std::string& path : tree(dir)) {
        const fs::path full = dir / path;
        // Links are tested first because is_regular_file follows them: a link to a file would
        // otherwise show as its target's text, and a link swapped for a copy would go unseen. A
        // file gives "path: text", a link "path -> target", and what is left, such as a folder,
        // "path/".
        shot.push_back(path + (fs::is_symlink(full) ? " -> " + fs::read_symlink(full).string()
                               : fs::is_regular_file(full) ? ": " + read_text(full)
                                                           : "/"));
    }
    return shot;
}

// The message lines of a refusal: everything but the progress lines.
std::string refusal(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    std::string kept;
    while (std::getline(lines, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // With the progress lines gone, the words of a --check and of a run can be compared as a
        // whole.
        if (line.rfind("... ", 0) != 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

// Makes the missing parent folders first, so a case can name a deep path at once. The stream is a
// temporary and closes at the end of its statement, so the text is in the file before the next
// step looks at it.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A run that makes out/shot/ the way every run does, with its marker.
void earlier_run(const fs::path& out) {
    // The folder is named after the scenario file, so shot.scn gives out/shot/. A failed ASSERT
    // here leaves only this helper: the calling setup goes on, with the test already marked as
    // failed.
    const fs::path file = write_file("shot.scn", "wait 50ms\npicture shot\n");
    std::string output;
    ASSERT_EQ(run_command("--out " + out.string() + " " + file.string(), output), 0) << output;
    ASSERT_TRUE(fs::exists(out / "shot" / run_marker_name));
}

} // namespace

// Each case sets up out/ (and a folder beside it, elsewhere/) and runs
// shot.scn into it, with --check first: both must agree, the check may
// change nothing, and a refused run removes nothing.
TEST(VarnelSimFolders, ARunClearsOnlyAFolderARunMadeAndOnlyOfRunFiles) {
    struct Case {
        const char* what;
        // Called twice for each case, once for the run and once for the comparison, each time with
        // other paths. It must therefore build all it needs from its two arguments and keep
        // nothing between calls.
        std::function<void(const fs::path& out, const fs::path& elsewhere)> setup;
        int status;
        // Looked for as a part of the output, and only when status is not 0, so the accepted cases
        // leave it empty.
        std::string message;
        const char* out_arg = "out"; // --out, below the case's folder
        // --compare, into OUT_ARG/shot: the message when not the run's.
        std::string compare_message = {};
    };
    const Case cases[] = {
        {"a folder of the user's pictures",
         [](const fs::path& out, const fs::path&) {
             // Two files, so that the refusal has to choose which to name: the message expected
             // below has drawing.svg, first by name though written second.
             write(out / "shot" / "holiday.png", "mine");
             write(out / "shot" / "drawing.svg", "mine");
         },
         2,
         "out/shot holds drawing.svg and has no varnel-run.txt, so no run made it; a run "
         "clears only a folder a run made, and only of run files"},
        {"a run folder from before runs marked theirs",
         [](const fs::path& out, const fs::path&) {
             // These are names runs do use, but without the marker they prove nothing: the folder
             // is refused all the same, with a hint on what to do about it.
             for (const char* name : {"KORVAN.log", "trace.txt", "timeline.txt", "shot.svg"}) {
                 write(out / "shot" / name, "earlier");
             }
         },
         2,
         "(Folders of runs from before runs marked them have none: remove such a folder "
         "yourself, or choose another --out.)"},
        {"a run's folder the user put a note in",
         [](const fs::path& out, const fs::path&) {
             earlier_run(out);
             write(out / "shot" / "notes.txt", "mine");
         },
         2, "out/shot holds notes.txt, which no run wrote there"},
        {"a run's folder the user put a picture in",
         [](const fs::path& out, const fs::path&) {
             earlier_run(out);
             write(out / "shot" / "other.png", "mine");
         },
         2, "out/shot holds other.png, which no run wrote there"},
        {"a run's folder whose log is a link to a file of the user's",
         [](const fs::path& out, const fs::path& elsewhere) {
             earlier_run(out);
             write(elsewhere / "precious.txt", "mine");
             // The log has to go first, since create_symlink fails on a name that is taken. The
             // link then stands at a name a run does write, so only the kind of file can give it
             // away.
             fs::remove(out / "shot" / "KORVAN.log");
             fs::create_symlink(elsewhere / "precious.txt", out / "shot" / "KORVAN.log");
         },
         2, "out/shot holds KORVAN.log, which is no plain file a run wrote"},
        {"a run's folder holding a folder named like a picture",
         [](const fs::path& out, const fs::path&) {
             earlier_run(out);
             // The picture makes way for a folder of the same name, which write() creates as the
             // parent of inside.txt.
             fs::remove(out / "shot" / "shot.svg");
             write(out / "shot" / "shot.svg" / "inside.txt", "mine");
         },
         2, "out/shot holds shot.svg, which is no plain file a run wrote"},
        {"a run folder that is a link to a folder of the user's",
         [](const fs::path& out, const fs::path& elsewhere) {
             write(elsewhere / "holiday.png", "mine");
             // write() made only elsewhere/, and a link cannot be made in a folder that is not
             // there.
             fs::create_directories(out);
             fs::create_directory_symlink(elsewhere, out / "shot");
         },
         2, "out/shot is a symbolic link; a run writes only into a folder of its own"},
        {"a file where the run folder goes",
         [](const fs::path& out, const fs::path&) { write(out / "shot", "mine"); }, 2,
         "out/shot is there and is not a folder"},
        {"a marker the user wrote",
         [](const fs::path& out, const fs::path&) {
             // The marker's name alone must not open the folder to clearing; its text has to be
             // one a run writes.
             write(out / "shot" / run_marker_name, "clear everything\n");
             write(out / "shot" / "holiday.png", "mine");
         },
         2, "out/shot holds a varnel-run.txt that no run wrote"},
        {"a marker that names a file no run writes",
         [](const fs::path& out, const fs::path&) {
             earlier_run(out);
             // Opened to append, so the run's own text stays whole and the added line is the one
             // thing wrong with the marker.
             std::ofstream(out / "shot" / run_marker_name, std::ios::app) << "notes.txt\n";
             write(out / "shot" / "notes.txt", "mine");
         },
         2, "out/shot holds a varnel-run.txt that no run wrote"},
        {"a marker that names a picture no run took",
         [](const fs::path& out, const fs::path&) {
             earlier_run(out);
             // This name ends in .svg as a picture's does, so a look at the ending alone would let
             // the marker pass and the user's file be cleared.
             std::ofstream(out / "shot" / run_marker_name, std::ios::app) << "my notes.svg\n";
             write(out / "shot" / "my notes.svg", "mine");
         },
         2, "out/shot holds a varnel-run.txt that no run wrote"},
        {"a marker that is a link",
         [](const fs::path& out, const fs::path& elsewhere) {
             earlier_run(out);
             fs::create_directories(elsewhere);
             // The marker's text is still just what the run wrote; it is refused because the name
             // in the folder is now a link. elsewhere/ must exist before the rename can move the
             // file there.
             fs::rename(out / "shot" / run_marker_name, elsewhere / "marker");
             fs::create_symlink(elsewhere / "marker", out / "shot" / run_marker_name);
         },
         2, "out/shot holds a varnel-run.txt that no run wrote"},
        {"an --out that is a file",
         [](const fs::path& out, const fs::path&) { write(out, "mine"); }, 2,
         "--out out: there is a file of that name; --out needs a folder", "out",
         "cannot make the folder out/shot: "},
        {"an --out below a file", [](const fs::path& out, const fs::path&) { write(out, "mine"); },
         2, "--out out/deeper: cannot be made, ", "out/deeper",
         "cannot make the folder out/deeper/shot: "},
        {"an empty folder",
         [](const fs::path& out, const fs::path&) { fs::create_directories(out / "shot"); }, 0, ""},
        {"an earlier run's folder",
         [](const fs::path& out, const fs::path&) {
             earlier_run(out);
             // Left over from a conversion, this file must not get the folder refused. It is
             // missing from the list of files expected after the run, so it has to be cleared with
             // the others.
             write(out / "shot" / "shot.png.svg.tmp", "a converter's scratch file");
         },
         0, ""},
    };
    const fs::path file = write_file("shot.scn", "wait 50ms\npicture shot\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fresh_dir("folders");
        const fs::path out = root / "out";
        c.setup(out, root / "elsewhere");
        const std::vector<std::string> before = snapshot(root);
        // Relative to the case's folder, as a user types it.
        const std::string arguments = "--out " + std::string(c.out_arg) + " " + file.string();
        std::string checked;
        const int check_status = run_command("--check " + arguments, checked, root);
        // Compared before the real run starts, because an accepted run does change the folder and
        // would hide what the check had done.
        EXPECT_EQ(snapshot(root), before) << "--check changed nothing";
        std::string output;
        const int status = run_command(arguments, output, root);
        EXPECT_EQ(status, c.status) << output;
        EXPECT_EQ(check_status, c.status) << checked;
        if (c.status != 0) {
            EXPECT_NE(output.find(c.message), std::string::npos) << output;
            EXPECT_EQ(refusal(checked), refusal(output));
            EXPECT_EQ(snapshot(root), before) << "a refused run changed nothing";
        } else {
            std::vector<std::string> made = tree(out / "shot");
            std::erase(made, "shot.png"); // where a converter is installed
            // The comparison covers order as well as names, so a new file that runs write must be
            // added at the place where tree() lists it.
            EXPECT_EQ(made, (std::vector<std::string>{"KORVAN.log", "shot.svg", "timeline.txt",
                                                      "trace.txt", run_marker_name}));
        }
        // --compare keeps the same rule for the folder it writes its report in.
        const fs::path again = fresh_dir("folders");
        // Set up anew, as an accepted run has by now put its own files in out/shot and the
        // comparison must meet the case as first described.
        c.setup(again / "out", again / "elsewhere");
        const std::vector<std::string> unchanged = snapshot(again);
        // Here --out names the report's folder itself, while a plain run adds the scenario's name
        // to it. Hence the added /shot: for out/deeper both commands end at out/deeper/shot.
        const int compare_status = run_command("--compare " VARNEL_PLUGIN_LIB " " + file.string() +
                                                   " --out " + c.out_arg + "/shot",
                                               output, again);
        EXPECT_EQ(compare_status, c.status) << output;
        if (c.status != 0) {
            // An empty compare_message means that both commands refuse in the same words. They
            // differ where --out is or lies below a file: the run speaks of --out itself, the
            // comparison of the folder it cannot make.
            const std::string& message = c.compare_message.empty() ? c.message : c.compare_message;
            EXPECT_NE(output.find(message), std::string::npos) << output;
            EXPECT_EQ(snapshot(again), unchanged) << "a refused comparison changed nothing";
        } else {
            // For the case with an earlier run, this also shows that the comparison cleared that
            // run's log, picture and text files before it wrote its report.
            EXPECT_EQ(tree(again / "out" / "shot"),
                      (std::vector<std::string>{"compare.html", run_marker_name}));
        }
    }
}

// A live session clears its folder, DIR/live, at every run: it keeps the
// rule for the whole session, and a second session into it is refused.
TEST(VarnelSimFolders, ALiveSessionKeepsTheRuleForItsFolder) {
    const fs::path root = fresh_dir("live-folder");
    write(root / "mine" / "live" / "holiday.png", "mine");
    std::string output;
    EXPECT_EQ(run_command("--live --port 0 --out mine", output, root), 2) << output;
    EXPECT_NE(output.find("mine/live holds holiday.png and has no varnel-run.txt, so no run "
                          "made it; a run clears only a folder a run made, and only of run files"),
              std::string::npos)
        << output;
    EXPECT_EQ(read_text(root / "mine" / "live" / "holiday.png"), "mine");

    // run_command returns an exit status and so waits for its program to end. The first session
    // has to stay up while the second is tried, so it gets a child process of its own.
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl(VARNEL_SIM_PATH, VARNEL_SIM_PATH, "--live", "--port", "0", "--out",
              (root / "out").c_str(), nullptr);
        // Reached only when execl fails. Without it the child would go on as a second copy of the
        // test program.
        _exit(127);
    }
    // The marker names KORVAN.log before the game process has loaded the
    // plugin that writes it; a loaded machine can take a while for that.
    const fs::path marker = root / "out" / "live" / run_marker_name;
    const fs::path log = root / "out" / "live" / "KORVAN.log";
    // Waits at most 1000 times 10 ms, about 10 s, until the marker names the log and the log is
    // there. When time runs out the test simply goes on, and the checks below tell.
    for (int i = 0; i < 1000 &&
                    (read_text(marker).find("KORVAN.log") == std::string::npos || !fs::exists(log));
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Run from root, "out" is the same folder that the first session was given by its longer path.
    EXPECT_EQ(run_command("--live --port 0 --out out", output, root), 2) << output;
    EXPECT_NE(output.find("out/live is in use by another run"), std::string::npos) << output;
    kill(first, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    // The log outlives both the refused session, which may clear nothing, and the end of the
    // session that wrote it.
    EXPECT_TRUE(fs::exists(log));
}

// Pictures named like the run's own files are files of their own: each
// run's files stay whole, and the next run clears them all.
TEST(VarnelSimFolders, PicturesNamedLikeRunFilesCollideWithNone) {
    const fs::path out = fresh_dir("collide");
    std::string text = "wait 50ms\n";
    // The ending is added to the whole name: "shot.png" gives shot.png.svg and "shot" gives
    // shot.svg. Were it put in place of an old ending, both would be shot.svg and one picture
    // would overwrite the other.
    for (const char* name : {"KORVAN.log", "timeline.txt", "varnel-run.txt", "shot.png", "shot"}) {
        text += std::string("picture ") + name + "\n";
    }
    const fs::path file = write_file("collide.scn", text);
    // The second round starts on the folder the first one left, so a marker that lists these odd
    // names must be accepted as a run's own.
    for (int run = 0; run < 2; ++run) {
        std::string output;
        ASSERT_EQ(run_command("--out " + out.string() + " " + file.string(), output), 0) << output;
        const fs::path dir = out / "collide";
        EXPECT_EQ(read_text(dir / "KORVAN.log").rfind("#Varnel Log\r\n", 0), 0u);
        EXPECT_NE(read_text(dir / "timeline.txt").find(": passed, 0 expectations held"),
                  std::string::npos);
        EXPECT_EQ(read_text(dir / run_marker_name).rfind("varnel-sim made this folder", 0), 0u);
        for (const char* picture : {"KORVAN.log.svg", "timeline.txt.svg", "varnel-run.txt.svg",
                                    "shot.png.svg", "shot.svg"}) {
            EXPECT_NE(read_text(dir / picture).find("<svg"), std::string::npos) << picture;
        }
    }
}

// Folders this user may not write in: --check sees them as the run does.
TEST(VarnelSimFolders, AFolderThatCannotBeWrittenIsRefusedByCheckAndRunAlike) {
    // Permission bits do not hold the superuser back, so nothing would be refused and the test
    // would fail for no fault of the program.
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser may write in any folder";
    }
    const fs::path file = write_file("shot.scn", "wait 50ms\npicture shot\n");
    struct Case {
        const char* locked; // made read-only, below the case's folder
        std::string message;
    };
    const Case cases[] = {
        {"out", "cannot make the folder out/shot: "},
        {"out/shot", "out/shot is not writable: a run could neither clear it nor write in it"},
    };
    for (const Case& c : cases) {
        const fs::path root = fresh_dir("read-only");
        fs::create_directories(root / "out");
        // A real run makes this folder, marker included, so that its permissions are the only
        // reason left to refuse it. In the other case out/ stays empty and out/shot cannot be
        // made.
        if (std::string(c.locked) == "out/shot") {
            earlier_run(root / "out");
        }
        // Read and execute stay on, since snapshot() must still be able to list the folder and
        // open what is in it.
        fs::permissions(root / c.locked, fs::perms::owner_read | fs::perms::owner_exec);
        const std::vector<std::string> before = snapshot(root);
        std::string checked;
        std::string output;
        EXPECT_EQ(run_command("--check --out out " + file.string(), checked, root), 2) << checked;
        EXPECT_EQ(run_command("--out out " + file.string(), output, root), 2) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(refusal(checked), refusal(output));
        EXPECT_EQ(snapshot(root), before);
        // Given back so that the folder can be cleared away later. The checks above are EXPECTs,
        // which do not leave the test, so this line is reached even when one of them fails.
        fs::permissions(root / c.locked, fs::perms::owner_all);
    }
}

// A second run into a folder a run is using is refused, and the first runs
// on untouched; a run that was killed leaves nothing locked.
TEST(VarnelSimFolders, ASecondRunIntoAFolderInUseIsRefused) {
    const fs::path out = fresh_dir("shared");
    const fs::path file = write_file("busy.scn", "wait 40m\npicture end\n");
    struct Case {
        int signal; // sent to the first run before the second starts; 0: none
        int second_status;
    };
    // With no signal the first run is still busy and the second must fail with 2. SIGKILL cannot
    // be caught, so a killed run has no chance to tidy up, and the second must succeed even so.
    for (const Case c : {Case{0, 2}, Case{SIGKILL, 0}}) {
        const pid_t first = fork();
        ASSERT_GE(first, 0);
        if (first == 0) {
            std::freopen("/dev/null", "w", stdout);
            execl(VARNEL_SIM_PATH, VARNEL_SIM_PATH, "--quiet", "--no-progress", "--out",
                  out.c_str(), file.c_str(), nullptr);
            _exit(127);
        }
        // The first run holds the folder once its marker names its picture.
        const fs::path marker = out / "busy" / run_marker_name;
        for (int i = 0; i < 200 && read_text(marker).find("end.svg") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (c.signal != 0) {
            kill(first, c.signal);
        }
        int status = 0;
        if (c.signal != 0) {
            // The killed run is waited for here, so that it is truly gone before the second
            // starts. Without a signal the wait comes further down, as the first run has to be
            // still going when the others try its folder.
            ASSERT_EQ(waitpid(first, &status, 0), first);
        }
        std::string output;
        EXPECT_EQ(run_command("--out " + out.string() + " " + file.string(), output),
                  c.second_status)
            << output;
        if (c.second_status == 2) {
            EXPECT_NE(output.find("varnel-sim: " + (out / "busy").string() +
                                  " is in use by another run; wait for it to end, or choose "
                                  "another --out"),
                      std::string::npos)
                << output;
            std::string checked;
            EXPECT_EQ(run_command("--check --out " + out.string() + " " + file.string(), checked),
                      2);
            EXPECT_EQ(refusal(checked), refusal(output));
            std::string compared;
            // The comparison takes the folder itself, out/busy, where the run is given out and
            // adds the name. Both thus meet in the folder in use.
            EXPECT_EQ(run_command("--compare " VARNEL_PLUGIN_LIB " " + file.string() + " --out " +
                                      (out / "busy").string(),
                                  compared),
                      2);
            EXPECT_NE(compared.find((out / "busy").string() + " is in use by another run"),
                      std::string::npos)
                << compared;
            // Only now may the first run end. WEXITSTATUS means something only after a normal
            // exit, so WIFEXITED is asserted before it; status 0 and the whole timeline then show
            // that the refused commands did it no harm.
            ASSERT_EQ(waitpid(first, &status, 0), first);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
            const std::string timeline = read_text(out / "busy" / "timeline.txt");
            EXPECT_NE(timeline.find("picture end"), std::string::npos) << timeline;
            EXPECT_NE(timeline.find(": passed, 0 expectations held"), std::string::npos);
        }
        // Holds in both cases: the first run draws the picture when the second is refused, and the
        // second draws it when the first was killed.
        EXPECT_TRUE(fs::exists(out / "busy" / "end.svg"));
    }
}
