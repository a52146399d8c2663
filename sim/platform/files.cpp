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
    // A taken name and an unusable folder both just use up a try, so the loop is bounded and ends
    // in the empty result.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        // At most ten bytes with the terminator; 0x2A gives "-0000002a".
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

std::string temp_dir_problem() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        return "the system's temporary folder cannot be used (" + ec.message() +
               "): set TMPDIR to a folder that can be written";
    }
    const std::string folder = base.string();
    // The first test that holds names the reason. On Windows can_write_in is always true, so a
    // folder that refuses writes falls through to the later answers.
    const char* reason = !fs::is_directory(base, ec) ? "it is not a folder"
                         : !can_write_in(folder)     ? "it cannot be written"
                         : disk_full(folder)         ? "its disk is full"
                                                     : "no new folder could be made there";
    return "cannot make a folder in the temporary folder " + folder + " (" + reason +
           "): set TMPDIR to a folder that can be written";
}

void remove_dir_tree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

FileStatus file_status(const std::string& path) {
    std::error_code ec;
    // Follows links: a link to a plain file counts as regular with its target's size, and a
    // dangling one as missing.
    const fs::file_status status = fs::status(path, ec);
    FileStatus result;
    result.exists = !ec && fs::exists(status);
    result.regular = result.exists && fs::is_regular_file(status);
    if (result.regular) {
        const std::uintmax_t size = fs::file_size(path, ec);
        // On failure file_size gives the largest value, not 0, as when the file vanishes after the
        // status call.
        result.size = ec ? 0 : static_cast<std::uint64_t>(size);
    }
    return result;
}

bool disk_full(const std::string& path) {
    std::error_code ec;
    const fs::space_info space = fs::space(path, ec);
    // available leaves out space reserved for privileged users, unlike free; a failed query counts
    // as not full.
    return !ec && space.available == 0;
}
