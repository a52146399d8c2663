// A file another program appends to, read again as it grows: the chaos
// checks and the scenario runner both follow KORVAN.log this way.
#pragma once

#include <string>

enum class FileGrowth {
    none,      // missing, not a file (the chaos puts a folder in its place), or the same size
    grew,      // the old bytes are still its start
    restarted, // started afresh (the plugin's first write of a run truncates)
};

// Reads the file at path again when its size differs from bytes, the file as
// last read, and leaves the whole file in bytes.
FileGrowth read_growing_file(const std::string& path, std::string& bytes);
