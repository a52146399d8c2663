// Keys by the names a scenario uses for them.
#pragma once

#include <string>

// The virtual-key code of a name ("F8", "numpad2", "0x77"); -1 if unknown.
int key_code(const std::string& name);
// The name of a code for the timeline: "F8", or "0x41" for keys without one.
std::string key_name(int code);
// The names key_code knows, for messages and --help.
const char* key_name_list();
