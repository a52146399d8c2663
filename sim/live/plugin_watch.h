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
// "varnel.so, built 2026-12-16 07:41:02 UTC, fnv 1a2b3c4d": which build runs.
std::string build_label(const std::string& path);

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
