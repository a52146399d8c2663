// One file for both systems: std::filesystem knows each one's temporary
// directory and permissions.
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

std::string make_temp_dir(const std::string& prefix) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        return {};
    }
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(entropy()));
        const fs::path dir = base / (prefix + suffix);
        // create_directory fails on a name already taken, so no two callers share one.
        if (fs::create_directory(dir, ec)) {
            fs::permissions(dir, fs::perms::owner_all, ec);
            return dir.string();
        }
    }
    return {};
}

void remove_dir_tree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

FileStatus file_status(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    FileStatus result;
    result.exists = !ec && fs::exists(status);
    result.regular = result.exists && fs::is_regular_file(status);
    if (result.regular) {
        const std::uintmax_t size = fs::file_size(path, ec);
        result.size = ec ? 0 : static_cast<std::uint64_t>(size);
    }
    return result;
}

bool disk_full(const std::string& path) {
    std::error_code ec;
    const fs::space_info space = fs::space(path, ec);
    return !ec && space.available == 0;
}
