// Which build of the plugin a run played: the library's name, when it was
// built and a hash of its bytes, as the live page and compare reports name it.
#pragma once

#include <string>

// "varnel.so, built 2026-12-16 07:41:02 UTC, fnv 1a2b3c4d" for the bytes of
// the library at path.
std::string build_label(const std::string& path, const std::string& bytes);
// Reads the file; its name alone when it cannot be read.
std::string build_label(const std::string& path);
