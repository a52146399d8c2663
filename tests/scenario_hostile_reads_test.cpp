// What a run reads is bounded before it is read whole: a scenario file, a
// run folder's marker and a build given to be labelled, each at exactly its
// limit and one byte past it.
#include "scenario/build_label.h"
#include "scenario/run_folder.h"
#include "scenario_support.h"

namespace {

constexpr std::size_t scenario_max_bytes = 1 << 20;

// A scenario file of exactly size bytes that plays: comment lines, then a wait.
std::string scenario_of_size(std::size_t size) {
    const std::string last = "wait 50ms\n";
    std::string text;
    while (text.size() + last.size() < size) {
        text += std::string(std::min<std::size_t>(size - last.size() - text.size(), 200) - 1, '#') +
                "\n";
    }
    return text + last;
}

// A run's marker grown to exactly size bytes with pictures of long names.
std::string marker_of_size(std::string text, std::size_t size) {
    for (int n = 0; text.size() < size; ++n) {
        const std::size_t room = size - text.size();
        // Lines of 20 to 60 bytes: names of at most 64, room for the number in each.
        const std::size_t line = room >= 80 ? 60 : room > 60 ? room - 20 : room;
        const std::string stem = "p" + std::to_string(n);
        text += stem + std::string(line - stem.size() - 5, 'x') + ".svg\n";
    }
    return text;
}

} // namespace

TEST(VarnelSimReads, AScenarioFileIsReadUpToItsLimitAndNoFurther) {
    for (const std::size_t size : {scenario_max_bytes, scenario_max_bytes + 1}) {
        SCOPED_TRACE(size);
        const fs::path file = write_file("sized.scn", scenario_of_size(size));
        ASSERT_EQ(fs::file_size(file), size);
        std::string output;
        const int status = run_command("--check " + file.string(), output);
        EXPECT_EQ(status, size <= scenario_max_bytes ? 0 : 2) << output;
        EXPECT_EQ(output.find("larger than 1 MiB") == std::string::npos, size <= scenario_max_bytes)
            << output;
    }
}

TEST(VarnelSimReads, AMarkerIsReadUpToItsLimitAndNoFurther) {
    const fs::path file = write_file("shot.scn", "wait 50ms\npicture shot\n");
    const fs::path out = fresh_dir("marker-size");
    std::string output;
    ASSERT_EQ(run_command("--out " + out.string() + " " + file.string(), output), 0) << output;
    const fs::path marker = out / "shot" / run_marker_name;
    const std::string written = read_text(marker);
    for (const std::size_t size : {marker_max_bytes, marker_max_bytes + 1}) {
        SCOPED_TRACE(size);
        std::ofstream(marker, std::ios::binary | std::ios::trunc)
            << marker_of_size(written, size) << "";
        ASSERT_EQ(fs::file_size(marker), size);
        const int status =
            run_command("--check --out " + out.string() + " " + file.string(), output);
        EXPECT_EQ(status, size <= marker_max_bytes ? 0 : 2) << output;
        EXPECT_EQ(output.find("holds a varnel-run.txt that no run wrote") == std::string::npos,
                  size <= marker_max_bytes)
            << output;
    }
}

// A build's label hashes its bytes as they are read, in pieces: the same
// label as from the bytes whole, across the pieces' edges.
TEST(VarnelSimReads, ABuildsLabelHashesItsBytesAsAStream) {
    const fs::path build = test_dir() / "build.so";
    for (const std::size_t size : {0, 1, 65535, 65536, 65537, 200000}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        }
        std::ofstream(build, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(build_label(build.string()), build_label(build.string(), bytes));
    }
    EXPECT_EQ(build_label((test_dir() / "missing.so").string()), "missing.so");
}

// Every bound holds at exactly its value: the value itself is taken, one
// more is refused.
TEST(VarnelSimReads, BoundsHoldAtExactlyTheirValue) {
    std::string pictures = "wait 50ms\n";
    for (int i = 1; i <= 100; ++i) {
        pictures += "picture p" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(parse_ok(pictures).commands.size(), 101u);
    const std::vector<std::string> errors = parse_errors(pictures + "picture p101\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("picture: a scenario takes at most 100 pictures"), std::string::npos)
        << errors[0];

    // Durations whose fraction rounds them to the longest, or just past it.
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t ms;
    };
    const Case durations[] = {
        {"2147483.647s", true, max_duration_ms},
        {"2147483.6465s", true, max_duration_ms},
        {"2147483.6464s", true, max_duration_ms - 1},
        {"35791m23.647s", true, max_duration_ms},
        {"35791m23.6471s", false, 0},
        {"2147483.6471s", false, 0},
        {"2147483647ms", true, max_duration_ms},
        {"2147483648ms", false, 0},
        {"35791.39411m", true, max_duration_ms},
        {"35791.3942m", false, 0},
    };
    for (const Case& c : durations) {
        SCOPED_TRACE(c.text);
        std::uint32_t ms = 7;
        bool too_long = false;
        EXPECT_EQ(parse_duration(c.text, ms, &too_long), c.ok);
        EXPECT_EQ(too_long, !c.ok);
        EXPECT_EQ(ms, c.ok ? c.ms : 7u);
    }
}
