// The player's character: its model and the clothes on it.
#pragma once

// Puts the named model on the player with a random outfit; a model the game
// can't load leaves the player as they are.
void switch_player_model(const char* model_name);
// Default clothes, then for each of the 12 components up to 100 random tries
// for a combination the game accepts.
void randomize_outfit();
