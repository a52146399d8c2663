// The page's view of the game: what the game draws on top of the script's
// texts and rectangles (the wanted stars, the spotlight, the fade, the
// player's death), and a top-down map of the people and things that matter.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

struct World;
struct RunWatch;

// How far the screen has faded to black, from 0 to 1, given the fade the
// plugin asked for last (World::fade_level) and when it asked.
float fade_alpha(int fade_level, std::uint32_t fade_tick, std::uint32_t now);

nlohmann::json overlay_json(const World& world, float fade);
// Entities with their role (player, partner N, patrol car, callout driver
// and vehicle) and state (alive, dead, handed back, removed), blips and
// incidents.
nlohmann::json map_json(const World& world, const RunWatch& watch);
