// The page's view of the game: what the game draws on top of the script's
// texts and rectangles (the wanted stars, the spotlight, the fade, the
// player's death), and a top-down map of the people and things that matter.
// The game process reads it from the world; its parent shows it.
#pragma once

#include "game/screen.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct World;
struct RunWatch;

struct MapEntity {
    int handle = 0;
    bool vehicle = false;
    std::string role; // player, partner N, patrol car, callout driver or vehicle
    std::string model;
    bool dead = false;
    bool removed = false;
    bool handed_back = false; // released to the game
    float position[3] = {};
    float heading = 0.0f;
    int in_vehicle = 0;
};

struct MapBlip {
    int handle = 0;
    int entity = 0;
    int sprite = 0;
    bool removed = false;
    bool placed = false; // its entity is known: position holds where it is
    float position[3] = {};
};

struct MapIncident {
    int id = 0;
    int service = 0;
    int units = 0;
    bool valid = true;
    float position[3] = {};
};

struct PageView {
    int wanted = 0;
    int fake_wanted = 0;
    bool player_dead = false;
    std::vector<SpotLight> spotlights;
    int width = 0, height = 0; // the frame's
    std::vector<MapEntity> entities;
    std::vector<MapBlip> blips;
    std::vector<MapIncident> incidents;
};

PageView page_view(const World& world, const RunWatch& watch);

// How far the screen has faded to black, from 0 to 1, given the fade the
// plugin asked for last (World::fade_level) and when it asked.
float fade_alpha(int fade_level, std::uint32_t fade_tick, std::uint32_t now);

nlohmann::json overlay_json(const PageView& view, float fade);
// Entities with their role and state, blips and incidents: each state as
// fields the page draws by, and as the words its table shows.
nlohmann::json map_json(const PageView& view);
