/*
 * Reads the whole file again when its size has changed, and compares its start with the old bytes
 * to tell growth from a restart.
 */
#include "platform/growing_file.h"

#include "platform/files.h"

#include <fstream>
#include <sstream>

FileGrowth read_growing_file(const std::string& path, std::string& bytes) {
    const FileStatus status = file_status(path);
    if (!status.regular || status.size == bytes.size()) {
        return FileGrowth::none;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    std::string now = read.str();
    // After "ab", "abc" counts as grown; "xbc" and "a" count as restarted.
    const bool kept = now.size() >= bytes.size() && now.compare(0, bytes.size(), bytes) == 0;
    bytes = std::move(now);
    return kept ? FileGrowth::grew : FileGrowth::restarted;
}
