// On Windows the game stays in the tool's process (the Wine check runs batch
// only): there is no game process and no parent to write to.
#include "platform/game_process.h"

bool game_process_write(int, std::string_view) { return false; }

bool game_process_send(int, std::uint8_t, std::string_view) { return false; }
