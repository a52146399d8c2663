// The game's models by name, and the hash it knows each name by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The game's name hash (Jenkins one-at-a-time over the lower-cased name).
std::uint32_t joaat(const char* name);

const std::vector<const char*>& game_model_names();

// A model the game knows, named in any case (the game hashes names in lower
// case): the one rule for model names, in files and on the live page alike.
bool model_known(const std::string& name);
