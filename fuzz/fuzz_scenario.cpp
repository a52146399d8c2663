// libFuzzer target over the scenario language. Each input is the text of a
// scenario file: it is parsed; its first line is checked as a file name
// would be; and when it parses, it runs as varnel-sim runs it with --out, in
// a fresh game with a short game-time cap. Any crash, sanitizer report or
// hang is a finding, and so is a file written anywhere but the run's own
// folder, or any file removed but those an earlier run wrote there: the
// check aborts so libFuzzer keeps the input. Beside the runs lie files of
// the user's own, and every few inputs one in the run's folder too.
//
// Seeds: the shipped scenarios (scenarios/, wincheck/scenarios/).
#include "platform/files.h"
#include "scenario/output_names.h"
#include "scenario/parser.h"
#include "scenario/run_folder.h"
#include "scenario/runner.h"
#include "scenario/words.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Game time per input: enough for the duty start's menus, short enough that
// a run stays well under a second.
constexpr std::uint32_t max_game_ms = 15000;

// The output folder of every run.
const fs::path& sandbox() {
    static const fs::path dir = [] {
        const std::string made = make_temp_dir("varnel-fuzz-scenario");
        if (made.empty()) {
            std::abort();
        }
        return fs::path(made);
    }();
    return dir;
}

// The fuzzer's own folder, as it was before the first run: the runs go
// into it and out again, and must leave it as it was.
fs::path start_dir;
std::set<std::string> start_entries;

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "varnel-fuzz-scenario: %s\n", what.c_str());
    std::abort();
}

// Every file under the sandbox.
std::set<fs::path> files_in_sandbox() {
    std::set<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(sandbox(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_directory()) {
            files.insert(it->path());
        }
    }
    return files;
}

// The files a run's marker names: the only ones a run may remove.
std::set<fs::path> marked_files(const fs::path& run_dir) {
    std::set<fs::path> files;
    std::ifstream marker(run_dir / run_marker_name);
    std::string name;
    std::getline(marker, name); // what the file is
    while (std::getline(marker, name)) {
        files.insert(run_dir / name);
    }
    return files;
}

// Files of the user's own, beside the run folders: never removed.
void plant_user_files() {
    std::error_code ec;
    fs::create_directories(sandbox() / "out", ec);
    for (const char* name : {"out/photo.png", "out/notes.txt", "drawing.svg"}) {
        std::ofstream(sandbox() / name) << "the user's";
    }
}

// Nothing is gone but the files an earlier run wrote in the run's folder;
// everything new in the sandbox lies in out/NAME/ and is a file a run writes.
void check_sandbox(const fs::path& run_dir, const std::set<fs::path>& before,
                   const std::set<fs::path>& removable) {
    const std::set<fs::path> after = files_in_sandbox();
    for (const fs::path& path : before) {
        if (after.count(path) == 0 && removable.count(path) == 0) {
            finding("removed a file no run wrote: " + path.string());
        }
    }
    std::error_code ec;
    for (fs::recursive_directory_iterator it(sandbox(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& path = it->path();
        if (path == sandbox() / "out" || path == run_dir || before.count(path) != 0) {
            continue;
        }
        if (path.parent_path() != run_dir || !it->is_regular_file()) {
            finding("written outside the run's folder: " + path.string());
        }
    }
    if (!run_folder_problem(run_dir).empty()) {
        finding("the run's folder holds a file no run writes: " + run_folder_problem(run_dir));
    }
    if (fs::current_path(ec) != start_dir || entries(start_dir) != start_entries) {
        finding("the run left the working folder changed: " + start_dir.string());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No PNG converter to start for every picture: the SVG is the picture's
    // code of our own; the converter is another program.
    setenv("PATH", "/nonexistent", 1);
    start_dir = fs::current_path();
    start_entries = entries(start_dir);
    plant_user_files();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string first_line = text.substr(0, text.find('\n'));
    const std::string problem = output_name_problem(first_line);
    if (problem.empty() &&
        (first_line.find('/') != std::string::npos || first_line.find('\\') != std::string::npos ||
         first_line == "." || first_line == "..")) {
        finding("a name that leaves its folder passed: " + printable(first_line));
    }

    Scenario scenario;
    std::vector<std::string> errors;
    if (!parse_scenario_text(text, "fuzz.scn", scenario, errors)) {
        for (const std::string& error : errors) {
            for (char c : error) {
                if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
                    finding("a control byte in a message: " + printable(error, 200));
                }
            }
        }
        return 0;
    }

    const fs::path run_dir = sandbox() / "out" / scenario.name;
    // Every third input finds a file of the user's in the run's folder: the
    // run must be refused and the file kept.
    const bool foreign = size % 3 == 0;
    if (foreign) {
        std::error_code ec;
        fs::create_directories(run_dir, ec);
        std::ofstream(run_dir / "holiday.png") << "the user's";
    }
    const std::set<fs::path> before = files_in_sandbox();
    const std::set<fs::path> removable = marked_files(run_dir);
    std::string error;
    FileLock lock;
    const bool prepared = prepare_run_folder(run_dir, run_file_names(scenario), lock, error);
    if (prepared == foreign) {
        finding(foreign ? "a folder holding a file of the user's was cleared"
                        : "the run's folder cannot be prepared: " + error);
    }
    if (foreign) {
        // Kept, then taken away again so the next input finds the folder as it was.
        std::set<fs::path> kept = before;
        if (kept.erase(run_dir / "holiday.png") == 0 || !fs::remove(run_dir / "holiday.png")) {
            finding("a file of the user's in the run's folder was removed");
        }
        check_sandbox(run_dir, kept, removable);
        return 0;
    }
    RunOptions options;
    options.out_dir = run_dir.string();
    options.max_game_ms = max_game_ms;
    options.trace_limit_bytes = 1 << 20;
    std::ostringstream timeline;
    run_scenario(scenario, options, timeline);
    unlock_file(lock);
    check_sandbox(run_dir, before, removable);
    return 0;
}
