/*
 * Labels a file with its name, its last write time in UTC and the upper half of a 64-bit FNV-1a
 * hash of its bytes. Both forms of build_label share the hash and the wording, so the same bytes
 * give the same hash whether held in memory or read in chunks.
 */
#include "scenario/build_label.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t fnv_start = 0xcbf29ce484222325ull;

std::uint64_t fnv_add(std::uint64_t hash, const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // The cast keeps bytes above 0x7F from being sign-extended into the upper bits.
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ull;
    }
    return hash;
}

std::string label_of(const std::string& path, std::uint64_t hash) {
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    char when[32] = "?";
    if (!ec) {
        using namespace std::chrono;
        // The file clock may count from another epoch, so the file's age is taken on that clock
        // and applied to the system clock's now.
        const auto utc =
            floor<seconds>(written - fs::file_time_type::clock::now() + system_clock::now());
        const auto day = floor<days>(utc);
        const year_month_day date{day};
        const hh_mm_ss time{utc - day};
        std::snprintf(when, sizeof when, "%04d-%02u-%02u %02d:%02d:%02d UTC",
                      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()));
    }
    char hex[20];
    // With no bytes the hash stays at fnv_start and the label shows cbf29ce4.
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash >> 32));
    return fs::path(path).filename().string() + ", built " + when + ", fnv " + hex;
}

} // namespace

std::string build_label(const std::string& path, const std::string& bytes) {
    return label_of(path, fnv_add(fnv_start, bytes.data(), bytes.size()));
}

std::string build_label(const std::string& path) {
    // Hashed as it is read: a build of any size costs no more memory than this.
    std::ifstream file(path, std::ios::binary);
    std::vector<char> chunk(64 << 10);
    std::uint64_t hash = fnv_start;
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read is usually short; gcount leaves out what an earlier read left in the
        // chunk.
        hash = fnv_add(hash, chunk.data(), static_cast<std::size_t>(file.gcount()));
    }
    // A file that did not open never reaches its end, so it gets its bare name.
    return file.bad() || !file.eof() ? fs::path(path).filename().string() : label_of(path, hash);
}
