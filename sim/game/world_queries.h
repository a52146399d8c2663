// The world as the layers above Sim read it: the live map, the scenario's
// conditions and timeline, the chaos checks. Read-only queries over a const
// World; what a scenario or a chaos fault causes goes through game/world.h.
#pragma once

#include "game/world_state.h"

#include <cstdint>
#include <string>

const Entity* find_entity(const World& world, int handle);
// An entity that does_entity_exist would report: known and not deleted.
const Entity* live_entity(const World& world, int handle);
const ModelInfo* find_model(const World& world, std::uint32_t hash);
const ModelInfo* find_model(const World& world, const std::string& name);
const Entity& player_ped(const World& world);

// The model's name as the game knows it; empty for a model it does not know.
std::string model_name(const World& world, std::uint32_t hash);

// The stars on screen: a fake wanted level shows instead of the real one.
int shown_wanted_level(const World& world);
