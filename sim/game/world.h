// What changes the simulated game world: its start, its frame, the entities
// created and the events a test or scenario causes (the records are
// game/world_state.h).
#pragma once

#include "game/world_state.h"

#include <cstdint>
#include <string>

// A world with the player standing in the city as the default character, and
// every model the plugin can ask for known to the game.
void world_init(World& world);

// Advances what happens between frames: models finish loading.
void world_begin_frame(World& world);

Entity* find_entity(World& world, int handle);
// An entity that does_entity_exist would report: known and not deleted.
Entity* live_entity(World& world, int handle);
ModelInfo* find_model(World& world, std::uint32_t hash);
ModelInfo* find_model(World& world, const std::string& name);
// The game has the model and can load it (in the image and valid).
bool model_available(const ModelInfo* model);
Entity& create_entity(World& world, EntityKind kind, std::uint32_t model, Position position,
                      float heading);
Entity& player_ped(World& world);

// Events a test or scenario can cause.
void kill_entity(World& world, int handle);
void delete_entity(World& world, int handle);
void kill_player(World& world);
void revive_player(World& world);
