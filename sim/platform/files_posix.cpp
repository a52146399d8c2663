#include "platform/files.h"

#include <unistd.h>

bool can_write_in(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }
