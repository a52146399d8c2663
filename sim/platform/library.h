// Shared libraries through the system's own loader: open, look a symbol up,
// find where the library lies, close. It knows nothing of what a library is
// for; the host's plugin loader builds on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Maps the library at path with every symbol bound now and kept to itself,
// so a closed library is really unloaded and the next open starts afresh.
// Null, with the system's reason in error, when it cannot.
void* library_open(const std::string& path, std::string& error);
void library_close(void* library);

// The address of a symbol the library exports; null when it has none.
void* library_symbol(void* library, const char* name);

// Where an address inside the library lies, counted from the library's first
// byte (the offset its symbol table gives, less the preferred base); inside
// is any address the library holds. 0 when the system cannot tell.
std::uintptr_t library_offset(void* library, const void* inside, const void* address);

// Why these bytes are not a whole shared library of this system (64-bit),
// such as "not a 64-bit shared library" or "cut short (a segment runs past
// its end)"; empty when they are. A file cut short would be mapped past its
// end, and the first touch of that page kills the process (SIGBUS).
std::string library_image_fault(std::string_view bytes);
// The same for the file at path, reading only as much of it as its headers
// name: "cannot read it" when it cannot be read.
std::string library_file_fault(const std::string& path);
