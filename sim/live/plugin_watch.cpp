/*
 * Notices when the library file has been rebuilt and takes a private copy of it to load.
 * plugin_rebuilt polls the file's stamp against the one in watch.loaded, and take_plugin_build
 * reads, checks and copies the bytes. Nothing here updates watch.loaded: until the caller does, a
 * settled rebuild is reported again at each look.
 */
#include "live/plugin_watch.h"

#include "platform/files.h"
#include "platform/library.h"
#include "scenario/build_label.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A rebuilt library is loaded once it has stopped changing for this long.
constexpr auto plugin_settle = 150ms;

} // namespace

PluginStamp stamp_of(const std::string& path) {
    PluginStamp stamp;
    // With an error code a missing file is an ordinary answer, exists = false and size 0, and
    // throws nothing.
    std::error_code ec;
    stamp.mtime = fs::last_write_time(path, ec);
    stamp.exists = !ec;
    stamp.size = stamp.exists ? fs::file_size(path, ec) : 0;
    return stamp;
}

PluginBuild take_plugin_build(const std::string& path, const std::string& folder, int number) {
    PluginBuild build;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    if (!file) {
        build.label = fs::path(path).filename().string();
        build.error = "cannot read " + path;
        return build;
    }
    const std::string bytes = read.str();
    build.label = build_label(path, bytes);
    if (const std::string fault = library_image_fault(bytes); !fault.empty()) {
        build.error = fs::path(path).filename().string() + " is " + fault;
        return build;
    }
    const std::string copy =
        (fs::path(folder) / ("build-" + std::to_string(number) + ".so")).string();
    if (const std::string reason = write_new_file(copy, bytes); !reason.empty()) {
        build.error = "cannot copy the library to " + copy + ": " + reason;
        return build;
    }
    build.copy = copy;
    return build;
}

// A new stamp first seen at 100 ms is 100 ms old at the 200 ms look, too young for the 150 ms
// settle time, and is reported at 300 ms.
bool plugin_rebuilt(PluginWatch& watch, const std::string& path,
                    std::chrono::steady_clock::time_point now) {
    if (now - watch.last_look < plugin_look_every) {
        return false;
    }
    watch.last_look = now;
    const PluginStamp stamp = stamp_of(path);
    // A missing file, or a return to the loaded stamp, drops the timing, so a later change starts
    // its wait afresh.
    if (stamp == watch.loaded || !stamp.exists) {
        watch.changing_since = {};
        return false;
    }
    // A zero time point means no change is being timed. A stamp that differs from the last one
    // seen restarts the wait.
    if (watch.changing_since == std::chrono::steady_clock::time_point{} ||
        !(stamp == watch.changing)) {
        watch.changing = stamp;
        watch.changing_since = now;
        return false;
    }
    return now - watch.changing_since >= plugin_settle;
}
