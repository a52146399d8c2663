// varnel-sim's peak memory against the number of scenario files it is given:
// it must not grow with them. Each file is a scenario of 1 MiB, the most a
// file may hold, of quick commands; varnel-sim runs as a child process and
// its peak resident set is read from the system when it ends.
//
// VARNEL_SIM, when set, names another varnel-sim to measure (an earlier
// build, to compare).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t file_bytes = 1u << 20;

// The files' folder, removed with everything in it when the benchmark ends.
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("varnel-memory-bench-" + std::to_string(getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// n scenario files of 1 MiB each, made once and kept for every benchmark.
std::vector<std::string> scenario_files(std::size_t n) {
    static const ScratchFolder folder;
    const fs::path& dir = folder.path;
    const std::string line = "expect player alive\n";
    std::vector<std::string> files;
    for (std::size_t i = 0; i < n; ++i) {
        const fs::path file = dir / ("big-" + std::to_string(i) + ".scn");
        if (!fs::exists(file)) {
            std::ofstream out(file, std::ios::binary);
            for (std::size_t bytes = line.size(); bytes <= file_bytes; bytes += line.size()) {
                out << line;
            }
        }
        files.push_back(file.string());
    }
    return files;
}

const char* sim_path() {
    const char* chosen = std::getenv("VARNEL_SIM");
    return chosen != nullptr ? chosen : VARNEL_SIM_PATH;
}

// Runs varnel-sim with the options and files; its peak resident set in MiB,
// or a negative number when it did not exit with status 0.
double peak_mib(const std::vector<std::string>& options, const std::vector<std::string>& files) {
    std::vector<char*> argv{const_cast<char*>(sim_path())};
    for (const std::vector<std::string>* list : {&options, &files}) {
        for (const std::string& argument : *list) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
}

void measure(benchmark::State& state, const std::vector<std::string>& options) {
    const std::vector<std::string> files = scenario_files(static_cast<std::size_t>(state.range(0)));
    double peak = 0.0;
    for (auto _ : state) {
        peak = peak_mib(options, files);
        if (peak < 0.0) {
            state.SkipWithError("varnel-sim did not pass");
            return;
        }
    }
    state.counters["peak_MiB"] = peak;
}

// Every file checked, nothing run.
void check_files(benchmark::State& state) { measure(state, {"--check"}); }
// Every file checked, then each one run in a fresh game.
void run_files(benchmark::State& state) { measure(state, {"--quiet", "--no-progress"}); }

} // namespace

BENCHMARK(check_files)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(run_files)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
