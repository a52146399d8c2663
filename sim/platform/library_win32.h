// What only Windows's loader needs: a module is mapped once per process, and
// its imports are bound through a table that can be pointed elsewhere.
#pragma once

#include <string>

// Whether a module of this name is mapped in the process already.
bool library_loaded(const std::string& path);

// Points the library's import of dll!function at the replacement. False when
// it does not import it by name.
bool library_redirect_import(void* library, const char* dll, const char* function,
                             const void* replacement);
