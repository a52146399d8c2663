/*
 * Rereads a regular log file whole when its size differs from the caller's copy, replaces that
 * copy, and reports growth if the old bytes still lead the new ones, otherwise a restart.
 */
#include "game/log_file.h"

#include "platform/files.h"

#include <fstream>
#include <sstream>

LogChange read_log_file(const std::string& path, std::string& bytes) {
    const FileStatus status = file_status(path);
    if (!status.regular || status.size == bytes.size()) {
        return LogChange::none;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    std::string now = read.str();
    const bool kept = now.size() >= bytes.size() && now.compare(0, bytes.size(), bytes) == 0;
    bytes = std::move(now);
    return kept ? LogChange::grew : LogChange::restarted;
}
