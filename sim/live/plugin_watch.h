// Which build of the plugin runs, and when a rebuilt one is ready to load.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

struct PluginStamp {
    std::filesystem::file_time_type mtime{};
    std::uintmax_t size = 0;
    bool exists = false;
    bool operator==(const PluginStamp&) const = default;
};

// How often the library is looked at.
constexpr auto plugin_look_every = std::chrono::milliseconds(100);

PluginStamp stamp_of(const std::string& path);

// A build taken for a run: a private copy of the library's bytes, loaded
// instead of the file itself, so the file can be overwritten in place or
// replaced by a half-written one while the copy runs.
struct PluginBuild {
    std::string copy;  // the copy to load; empty when none could be taken
    std::string label; // "varnel.so, built 2026-12-16 07:41:02 UTC, fnv 1a2b3c4d"
    std::string error; // why the library cannot be loaded
};

// Copies the library into folder under a name not used before in it (the
// system's loader hands back a library it still holds under a used name),
// after checking the bytes are a whole shared library: an unreadable, cut
// short or foreign file gives an error instead of a copy.
PluginBuild take_plugin_build(const std::string& path, const std::string& folder, int number);

struct PluginWatch {
    PluginStamp loaded; // the build the session runs
    PluginStamp changing;
    std::chrono::steady_clock::time_point changing_since{};
    std::chrono::steady_clock::time_point last_look{};
};

// Looks at the library now and then; true once a rebuilt one has stopped
// changing for a moment, so a half-written file is never loaded.
bool plugin_rebuilt(PluginWatch& watch, const std::string& path,
                    std::chrono::steady_clock::time_point now);
