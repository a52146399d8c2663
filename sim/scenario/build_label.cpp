#include "scenario/build_label.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string build_label(const std::string& path, const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char byte : bytes) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3ull;
    }
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    char when[32] = "?";
    if (!ec) {
        using namespace std::chrono;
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
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash >> 32));
    return fs::path(path).filename().string() + ", built " + when + ", fnv " + hex;
}

std::string build_label(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return file ? build_label(path, bytes.str()) : fs::path(path).filename().string();
}
