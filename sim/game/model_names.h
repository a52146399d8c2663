#pragma once

#include <vector>

const std::vector<const char*>& game_model_names();
