// The plugin's only file: fixed code texts appended to KORVAN.log in the
// game's working directory, emptied by the first write of each run.
#pragma once

void write_log(const char* text);
