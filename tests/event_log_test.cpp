// write_log in one process: its first-write flag lives for the whole run, so
// the cases follow each other as a game session's writes would.
#include "core/event_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}
} // namespace

TEST(EventLog, FailedFirstOpenLosesTheTextAndTheNextWriteStartsAfresh) {
    std::string dir = (fs::temp_directory_path() / "varnel-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    // A directory in the file's place makes every open fail.
    fs::create_directory("KORVAN.log");
    write_log("KEYBIND: KP0010\n");
    ASSERT_TRUE(fs::is_directory("KORVAN.log"));
    fs::remove("KORVAN.log");

    // A file left by an earlier session is emptied by the first write that works.
    std::ofstream("KORVAN.log") << "left over";
    write_log("#Varnel Log\n");
    EXPECT_EQ(read_file("KORVAN.log"), "#Varnel Log\r\n");

    // Later texts append, each line feed stored as CR LF, nothing in between.
    write_log("KEYBIND: KP0010\n");
    write_log("a\nb\n");
    write_log("no line feed");
    const std::string expected = "#Varnel Log\r\nKEYBIND: KP0010\r\na\r\nb\r\nno line feed";
    EXPECT_EQ(read_file("KORVAN.log"), expected);

    // A failed append loses only its own text; earlier texts stay.
    fs::rename("KORVAN.log", "kept.log");
    fs::create_directory("KORVAN.log");
    write_log("lost\n");
    fs::remove("KORVAN.log");
    fs::rename("kept.log", "KORVAN.log");
    write_log("KEYBIND: KP0040\n");
    EXPECT_EQ(read_file("KORVAN.log"), expected + "KEYBIND: KP0040\r\n");

    fs::remove_all(dir);
}
