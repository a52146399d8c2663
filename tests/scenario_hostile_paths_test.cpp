// Paths on the command line as scripts and users give them: anything but a
// plain file is refused without waiting on it, a relative path means what
// it means where the command started, and every path shown is escaped.
#include "platform/input_file.h"
#include "scenario_support.h"

#include <atomic>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A byte a terminal obeys, or a character that makes text read otherwise
// than it is: a C0 or C1 control (but the line feeds between lines), or a
// direction override or isolate.
bool shows_raw(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if ((c < 0x20 && c != '\n') || c == 0x7F || (c == 0xC2 && next >= 0x80 && next < 0xA0) ||
            (c == 0xE2 && next == 0x80 && third >= 0xAA && third <= 0xAE) ||
            (c == 0xE2 && next == 0x81 && third >= 0xA6 && third <= 0xA9)) {
            return true;
        }
    }
    return false;
}

// A socket at path, as a program listening on it would leave.
void make_socket(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

} // namespace

TEST(VarnelSimPaths, AScenarioThatIsNoPlainFileIsRefusedWithoutWaiting) {
    const fs::path dir = fresh_dir("not-plain");
    ASSERT_EQ(mkfifo((dir / "pipe.scn").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe.scn", dir / "link.scn");
    make_socket(dir / "socket.scn");
    const std::pair<std::string, std::string> cases[] = {
        {(dir / "pipe.scn").string(), "pipe.scn: a named pipe, not a plain file"},
        {(dir / "link.scn").string(), "link.scn: a named pipe, not a plain file"},
        {(dir / "socket.scn").string(), "socket.scn: a socket, not a plain file"},
        {"/dev/null", "/dev/null: a device, not a plain file"},
        {"/dev/zero", "/dev/zero: a device, not a plain file"},
        {"/dev/stdin", "/dev/stdin: a device, not a plain file"},
        {"-", "unknown option '-'"},
        {"--plugin " + (dir / "pipe.scn").string() + " /dev/null",
         "--plugin " + (dir / "pipe.scn").string() + ": not a plain file; a library is one"},
    };
    for (const auto& [path, expected] : cases) {
        for (const char* check : {"", "--check "}) {
            std::string output;
            // The shell's standard input is a pipe that never ends.
            const std::string word = path.rfind("--", 0) == 0 ? path : shell_quoted(path);
            EXPECT_EQ(run_command(check + word + " </dev/zero", output), 2) << path << "\n"
                                                                            << output;
            EXPECT_NE(output.find(expected), std::string::npos) << output;
        }
    }
}

// A pipe put in a plain file's place between the look at the path and the
// open is refused by what was opened: read as a file it would be an empty
// scenario. Another thread swaps the two at the name as fast as it can.
TEST(VarnelSimPaths, APipeSwappedInAfterTheLookIsRefusedByWhatWasOpened) {
    const fs::path dir = fresh_dir("swapped");
    const std::string name = (dir / "swapped.scn").string();
    const std::string plain = (dir / "plain").string();
    const std::string pipe = (dir / "pipe").string();
    const std::string text = "wait 50ms\n";
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        while (!done) {
            std::ofstream(plain, std::ios::binary) << text;
            std::rename(plain.c_str(), name.c_str());
            mkfifo(pipe.c_str(), 0600);
            std::rename(pipe.c_str(), name.c_str());
        }
    });
    int refused = 0;
    for (int i = 0; i < 100000; ++i) {
        const InputFile file = read_input_file(name, 1 << 20);
        if (file.result == InputRead::read) {
            ASSERT_EQ(file.text, text) << "a pipe read as a file, after " << i << " reads";
        }
        refused += file.result == InputRead::not_plain ? 1 : 0;
    }
    done = true;
    swapper.join();
    EXPECT_GT(refused, 0);
}

TEST(VarnelSimPaths, TheLiveSessionsFirstFileIsAPlainFileToo) {
    const fs::path dir = fresh_dir("live-not-plain");
    ASSERT_EQ(mkfifo((dir / "pipe.scn").c_str(), 0600), 0);
    const fs::path capture = dir / "output.txt";
    const int status =
        std::system(("timeout 20 " + std::string(VARNEL_SIM_PATH) + " --live --port 0 " +
                     (dir / "pipe.scn").string() + " >" + capture.string() + " 2>&1")
                        .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(read_text(capture).find("pipe.scn: a named pipe, not a plain file"),
              std::string::npos)
        << read_text(capture);
}

TEST(VarnelSimPaths, RelativePathsMeanWhatTheyMeanWhereTheCommandStarted) {
    const fs::path root = fresh_dir("relative");
    fs::create_directories(root / "lib");
    fs::copy_file(VARNEL_PLUGIN_LIB, root / "lib" / "libvarnel.so");
    fs::create_directories(root / "files");
    std::ofstream(root / "files" / "rel.scn") << "wait 2s\n";
    struct Case {
        const char* cwd; // below root
        const char* arguments;
        const char* out; // the run's folder below root; empty: none
    };
    const Case cases[] = {
        {"", "--plugin lib/libvarnel.so --out out files/rel.scn", "out/rel"},
        {"lib", "--plugin ./libvarnel.so --out ../out ../files/rel.scn", "out/rel"},
        {"lib", "--plugin libvarnel.so --out . ../files/rel.scn", "lib/rel"},
        {"files", "--plugin ../lib/libvarnel.so rel.scn", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string output;
        EXPECT_EQ(run_command(c.arguments, output, root / c.cwd), 0) << output;
        if (c.out[0] != '\0') {
            EXPECT_EQ(read_text(root / c.out / "KORVAN.log").rfind("#Varnel Log\r\n", 0), 0u);
            fs::remove_all(root / c.out);
        }
    }
    // Nothing else was written anywhere below root.
    EXPECT_EQ(tree(root), (std::vector<std::string>{"files", "files/rel.scn", "lib",
                                                    "lib/libvarnel.so", "out"}));
}

TEST(VarnelSimPaths, EveryPathShownIsEscaped) {
    const std::string hostile[] = {"\x1b[2J",  "\xe2\x80\xae", "\xe2\x81\xa6",
                                   "\xc2\x9b", "\xff",         "\n"};
    for (const std::string& part : hostile) {
        SCOPED_TRACE(printable(part));
        const fs::path root = fresh_dir("escaped") / ("d" + part);
        fs::create_directories(root / "busy" / "good");
        std::ofstream(root / "busy" / "good" / "mine.png") << "mine";
        fs::create_directories(root / "busy" / "live");
        std::ofstream(root / "busy" / "live" / "mine.png") << "mine";
        std::ofstream(root / "a-file") << "mine";
        std::ofstream(root / "empty.scn") << "";
        std::ofstream(root / "good.scn") << "wait 50ms\n";
        const std::string good = shell_quoted((root / "good.scn").string());
        const fs::path hostile_build = root / ("v" + part + ".so");
        fs::copy_file(VARNEL_PLUGIN_LIB, hostile_build);
        const std::pair<std::string, int> cases[] = {
            {shell_quoted((root / "empty.scn").string()), 2},
            {"--out " + shell_quoted((root / "a-file").string()) + " " + good, 2},
            {"--plugin " + shell_quoted((root / "none.so").string()) + " " + good, 2},
            // No library: refused before any run.
            {"--plugin " + shell_quoted((root / "a-file").string()) + " " + good, 2},
            {"--out " + shell_quoted((root / "busy").string()) + " " + good, 2},
            {"--out " + shell_quoted((root / "out").string()) + " " + good, 0},
            // The verdict line alone names the scenario.
            {"--quiet " + good, 0},
            {"--compare " + shell_quoted((root / "none.so").string()) + " " + good + " --out " +
                 shell_quoted((root / "compared").string()),
             2},
            {"--compare " VARNEL_PLUGIN_LIB " " + good + " --out " +
                 shell_quoted((root / "busy").string()),
             2},
            {"--compare " VARNEL_PLUGIN_LIB " " + good + " --out " +
                 shell_quoted((root / "compared").string()),
             0},
            {"--live --port 0 --out " + shell_quoted((root / "busy").string()), 2},
            // The build's label names its file.
            {"--compare " VARNEL_PLUGIN_LIB " --plugin " + shell_quoted(hostile_build.string()) +
                 " " + good + " --out " + shell_quoted((root / "compared-named").string()),
             0},
        };
        for (const auto& [arguments, status] : cases) {
            std::string output;
            EXPECT_EQ(run_command(arguments, output), status) << output;
            EXPECT_FALSE(shows_raw(output)) << output;
            EXPECT_NE(output.find("/d" + printable(part)), std::string::npos) << output;
        }
    }
}
