// Windows sends neither signal: a failed write is an error return there.
#include "platform/write_signals.h"

void catch_write_signals() {}

bool file_size_limit_reached() { return false; }
