#include "platform/files.h"

#include <filesystem>
#include <io.h>

bool can_write_in(const std::string& folder) {
    return _waccess(std::filesystem::path(folder).wstring().c_str(), 2) == 0; // 2: write
}
