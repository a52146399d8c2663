#include "live/plugin_watch.h"

#include <cstdio>
#include <ctime>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A rebuilt library is loaded once it has stopped changing for this long.
constexpr auto plugin_settle = 150ms;

} // namespace

PluginStamp stamp_of(const std::string& path) {
    PluginStamp stamp;
    std::error_code ec;
    stamp.mtime = fs::last_write_time(path, ec);
    stamp.exists = !ec;
    stamp.size = stamp.exists ? fs::file_size(path, ec) : 0;
    return stamp;
}

std::string build_label(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        for (std::streamsize i = 0; i < file.gcount(); ++i) {
            hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 0x100000001b3ull;
        }
    }
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    char when[32] = "?";
    if (!ec) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            written - fs::file_time_type::clock::now() +
            std::chrono::system_clock::now().time_since_epoch());
        const std::time_t t = static_cast<std::time_t>(seconds.count());
        std::tm parts{};
        gmtime_r(&t, &parts);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &parts);
    }
    char hex[20];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash >> 32));
    return fs::path(path).filename().string() + ", built " + when + ", fnv " + hex;
}

bool plugin_rebuilt(PluginWatch& watch, const std::string& path,
                    std::chrono::steady_clock::time_point now) {
    if (now - watch.last_look < plugin_look_every) {
        return false;
    }
    watch.last_look = now;
    const PluginStamp stamp = stamp_of(path);
    if (stamp == watch.loaded || !stamp.exists) {
        watch.changing_since = {};
        return false;
    }
    if (watch.changing_since == std::chrono::steady_clock::time_point{} ||
        !(stamp == watch.changing)) {
        watch.changing = stamp;
        watch.changing_since = now;
        return false;
    }
    return now - watch.changing_since >= plugin_settle;
}
