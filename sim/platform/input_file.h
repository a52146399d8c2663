// Reading a file named on the command line: only a plain file, and never
// blocked by what stands at the path (a pipe with no writer, a device).
#pragma once

#include <cstddef>
#include <string>

enum class InputRead {
    read,      // the whole file is in text
    too_large, // it holds more than max_bytes; text holds the first of them
    folder,    // a folder, not a file
    not_plain, // a pipe, a device or a socket (kind tells which)
    failed,    // missing or unreadable (reason tells why)
};

struct InputFile {
    InputRead result = InputRead::failed;
    std::string text;
    std::string kind;   // not_plain: "a named pipe", "a device", "a socket"
    std::string reason; // failed: the system's words
};

// Reads at most max_bytes (and one more, to tell a larger file).
InputFile read_input_file(const std::string& path, std::size_t max_bytes);
