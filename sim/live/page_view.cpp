/*
 * Copies what the page shows out of the game's world and turns that copy into JSON. page_view
 * fills a PageView from World and RunWatch, with role_of deciding which entities belong on the
 * map, and overlay_json and map_json then work from the PageView alone. The fade is not part of
 * the view: fade_alpha works it out from a level and two ticks, and overlay_json takes the result
 * as an argument. Removed entities and blips stay in the view with a flag, so the page can still
 * list them.
 */
#include "live/page_view.h"

#include "game/model_names.h"
#include "game/world_queries.h"
#include "scenario/run_watch.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The first match wins, so the order of the tests matters: a callout's car that the plugin created
// has to be caught before the patrol car test. "ped" and "vehicle" mean nobody special, and
// page_view drops entities with those roles, so a new role needs a word of its own to appear on
// the map.
std::string role_of(const World& world, const RunWatch& watch, const Entity& entity) {
    if (entity.handle == world.player.ped) {
        return "player";
    }
    if (entity.is_player) {
        return "ped"; // the player's body before a change of model
    }
    // Every callout's, the earlier ones too: none of them is a patrol car.
    const auto among = [&](const std::vector<int>& handles) {
        return std::find(handles.begin(), handles.end(), entity.handle) != handles.end();
    };
    if (among(watch.callout_drivers)) {
        return "callout driver";
    }
    if (among(watch.callout_vehicles)) {
        return "callout vehicle";
    }
    // Numbered from 1 by place in the list: the handle at index 0 is "partner 1".
    for (std::size_t i = 0; i < watch.partners.size(); ++i) {
        if (watch.partners[i] == entity.handle) {
            return "partner " + std::to_string(i + 1);
        }
    }
    // What remains of the plugin's vehicles once the callouts' are taken out. A ped the plugin
    // created that is in no list falls through to "ped" and stays off the map.
    if (entity.kind == EntityKind::vehicle && entity.created_by_plugin) {
        return "patrol car";
    }
    return entity.kind == EntityKind::vehicle ? "vehicle" : "ped";
}

// Removed outranks dead, so an entity that is both reads "removed". The hand-back is added to
// whichever word was chosen, as in "dead, handed back".
std::string state_of(const MapEntity& entity) {
    std::string state = entity.removed ? "removed" : entity.dead ? "dead" : "alive";
    if (entity.handed_back) {
        state += ", handed back";
    }
    return state;
}

void put(float (&to)[3], const Position& p) {
    to[0] = p.x;
    to[1] = p.y;
    to[2] = p.z;
}

// Three plain numbers in braces make a JSON array; the lists of name and value pairs further down
// make objects.
nlohmann::json position_json(const float (&p)[3]) { return {p[0], p[1], p[2]}; }

} // namespace

// The sign of fade_level is the direction and its size the duration in ticks: negative goes to
// black, positive comes back from it. With -500 asked at tick 1000, tick 1250 gives 250 / 500 =
// 0.5; with 500, tick 1100 gives 1 - 0.2 = 0.8. Zero means no fade.
float fade_alpha(int fade_level, std::uint32_t fade_tick, std::uint32_t now) {
    if (fade_level == 0) {
        return 0.0f;
    }
    const std::uint32_t duration =
        static_cast<std::uint32_t>(fade_level < 0 ? -fade_level : fade_level);
    // Unsigned, so the difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
    // is 32 ticks.
    const std::uint32_t elapsed = now - fade_tick;
    // Held at 1 once the duration is over, so a finished fade keeps its end state: black after a
    // negative level, clear after a positive one.
    const float done =
        elapsed >= duration ? 1.0f : static_cast<float>(elapsed) / static_cast<float>(duration);
    return fade_level < 0 ? done : 1.0f - done;
}

PageView page_view(const World& world, const RunWatch& watch) {
    PageView view;
    view.wanted = world.player.wanted_level;
    view.fake_wanted = world.police.fake_wanted_level;
    // Without a live entity for the player's ped, player_dead stays false.
    const Entity* player = live_entity(world, world.player.ped);
    view.player_dead = player != nullptr && player->dead;
    view.spotlights = world.screen.current.spotlights;
    view.width = world.screen.current.width;
    view.height = world.screen.current.height;
    for (const auto& [handle, entity] : world.entities) {
        // The crowd the game made on its own is left out; the player and
        // whatever the plugin made or points at is shown.
        std::string role = role_of(world, watch, entity);
        if (role == "ped" || role == "vehicle") {
            continue;
        }
        MapEntity& shown = view.entities.emplace_back();
        shown.handle = handle;
        shown.vehicle = entity.kind == EntityKind::vehicle;
        shown.role = std::move(role);
        const ModelInfo* model = find_model(world, entity.model);
        shown.model = model != nullptr ? model->name : "";
        shown.dead = entity.dead;
        shown.removed = entity.deleted;
        shown.handed_back = entity.released;
        put(shown.position, entity.position);
        shown.heading = entity.heading;
        shown.in_vehicle = entity.vehicle;
    }
    for (const auto& [handle, blip] : world.blips) {
        MapBlip& shown = view.blips.emplace_back();
        shown.handle = handle;
        shown.entity = blip.entity;
        shown.sprite = blip.sprite;
        shown.removed = blip.removed;
        // A blip whose entity is not found keeps placed false, and map_json then writes a null
        // position instead of the zeros the array starts with.
        if (const Entity* on = find_entity(world, blip.entity)) {
            shown.placed = true;
            put(shown.position, on->position);
        }
    }
    for (const auto& [id, incident] : world.incidents) {
        MapIncident& shown = view.incidents.emplace_back();
        shown.id = id;
        shown.service = incident.service;
        shown.units = incident.units;
        shown.valid = incident.valid;
        put(shown.position, incident.position);
    }
    return view;
}

// Writes the frame's size along with the lights, the wanted levels and the fade.
nlohmann::json overlay_json(const PageView& view, float fade) {
    nlohmann::json lights = nlohmann::json::array();
    for (const SpotLight& light : view.spotlights) {
        lights.push_back(
            {{"position", {light.position[0], light.position[1], light.position[2]}},
             {"direction", {light.direction[0], light.direction[1], light.direction[2]}},
             {"colour", {light.colour[0], light.colour[1], light.colour[2]}},
             {"distance", light.distance},
             {"brightness", light.brightness},
             {"radius", light.radius}});
    }
    return {{"wanted", view.wanted}, {"fake_wanted", view.fake_wanted},
            {"fade", fade},          {"dead", view.player_dead},
            {"spotlights", lights},  {"width", view.width},
            {"height", view.height}};
}

nlohmann::json map_json(const PageView& view) {
    nlohmann::json entities = nlohmann::json::array();
    for (const MapEntity& entity : view.entities) {
        entities.push_back({{"handle", entity.handle},
                            {"kind", entity.vehicle ? "vehicle" : "ped"},
                            {"role", entity.role},
                            {"model", entity.model},
                            {"state", state_of(entity)},
                            {"dead", entity.dead},
                            {"removed", entity.removed},
                            {"handed_back", entity.handed_back},
                            {"position", position_json(entity.position)},
                            {"heading", entity.heading},
                            {"in_vehicle", entity.in_vehicle}});
    }
    nlohmann::json blips = nlohmann::json::array();
    for (const MapBlip& blip : view.blips) {
        // The state word and the removed flag come from the same field, so they cannot disagree.
        blips.push_back(
            {{"handle", blip.handle},
             {"entity", blip.entity},
             {"sprite", blip.sprite},
             {"state", blip.removed ? "removed" : "shown"},
             {"removed", blip.removed},
             {"position", blip.placed ? position_json(blip.position) : nlohmann::json()}});
    }
    nlohmann::json incidents = nlohmann::json::array();
    for (const MapIncident& incident : view.incidents) {
        incidents.push_back({{"id", incident.id},
                             {"service", incident.service},
                             {"units", incident.units},
                             {"state", incident.valid ? "on the way" : "called off"},
                             {"valid", incident.valid},
                             {"position", position_json(incident.position)}});
    }
    return {{"entities", entities}, {"blips", blips}, {"incidents", incidents}};
}
