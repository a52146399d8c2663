#include "live/plugin_watch.h"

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
    std::error_code ec;
    stamp.mtime = fs::last_write_time(path, ec);
    stamp.exists = !ec;
    stamp.size = stamp.exists ? fs::file_size(path, ec) : 0;
    return stamp;
}

namespace {

std::uint64_t little_endian(const std::string& bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Whether the bytes hold a whole 64-bit little-endian ELF file: its program
// headers, every segment they load and its section headers all inside it. A
// file cut short would be mapped past its end, and touching that page kills
// the process.
std::string elf_fault(const std::string& bytes) {
    if (bytes.size() < 64 ||
        bytes.compare(0, 4,
                      "\x7f"
                      "ELF") != 0 ||
        bytes[4] != 2 || bytes[5] != 1) {
        return "not a 64-bit shared library";
    }
    if (little_endian(bytes, 0x10, 2) != 3) {
        return "not a shared library";
    }
    const std::uint64_t size = bytes.size();
    const auto inside = [size](std::uint64_t offset, std::uint64_t length) {
        return offset <= size && length <= size - offset;
    };
    const std::uint64_t ph_offset = little_endian(bytes, 0x20, 8);
    const std::uint64_t sh_offset = little_endian(bytes, 0x28, 8);
    const std::uint64_t ph_size = little_endian(bytes, 0x36, 2);
    const std::uint64_t ph_count = little_endian(bytes, 0x38, 2);
    const std::uint64_t sh_size = little_endian(bytes, 0x3a, 2);
    const std::uint64_t sh_count = little_endian(bytes, 0x3c, 2);
    if (ph_size < 56 || !inside(ph_offset, ph_size * ph_count) ||
        !inside(sh_offset, sh_size * sh_count)) {
        return "cut short (its headers run past its end)";
    }
    for (std::uint64_t i = 0; i < ph_count; ++i) {
        const std::size_t at = static_cast<std::size_t>(ph_offset + i * ph_size);
        if (!inside(little_endian(bytes, at + 8, 8), little_endian(bytes, at + 32, 8))) {
            return "cut short (a segment runs past its end)";
        }
    }
    return {};
}

} // namespace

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
    if (const std::string fault = elf_fault(bytes); !fault.empty()) {
        build.error = fs::path(path).filename().string() + " is " + fault;
        return build;
    }
    const std::string copy =
        (fs::path(folder) / ("build-" + std::to_string(number) + ".so")).string();
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (out.fail()) {
        build.error = "cannot copy the library to " + copy;
        return build;
    }
    build.copy = copy;
    return build;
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
