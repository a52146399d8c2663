// What the duty start puts into the world: partners and the patrol car.
#pragma once

// Partner k (0-based) with the named model, one metre ahead of the player and
// k metres to the side, in the player's group and armed. The model is neither
// streamed nor checked first.
void spawn_partner(int k, const char* model_name);
// The patrol car at the station from a model that passed is_model_available:
// the player drives, partners 0 to 3 take seats 0 to 3; the car is then
// handed back to the game and its blip stays.
void spawn_patrol_car(int model);
// Every duty weapon to the player, 1000 rounds each, none in hand.
void arm_player();
