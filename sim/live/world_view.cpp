/*
 * Turns the simulated world into the JSON the page draws from: one object for what lies over the
 * screen, one for the map. Both only read the world, and the map also takes the run's watch, whose
 * handle lists tell which entities belong to callouts or are partners. An entity's role decides
 * whether it reaches the map at all, so role_of is both label and filter. The fade is worked out
 * apart, from ticks, and passed in as a number.
 */
#include "live/world_view.h"

#include "game/model_names.h"
#include "game/world_view.h"
#include "scenario/run_watch.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The first match wins, so the order matters: callout vehicles and partners must be found before
// the test for what the plugin created, or a callout's vehicle would read as a patrol car.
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
    for (std::size_t i = 0; i < watch.partners.size(); ++i) {
        // Partners are numbered from 1 in the order the watch lists them, so the first is "partner
        // 1".
        if (watch.partners[i] == entity.handle) {
            return "partner " + std::to_string(i + 1);
        }
    }
    if (entity.kind == EntityKind::vehicle && entity.created_by_plugin) {
        return "patrol car";
    }
    // map_json takes these two names to mean the crowd and leaves such entities out, so a role
    // meant to be shown needs another name.
    return entity.kind == EntityKind::vehicle ? "vehicle" : "ped";
}

std::string state_of(const Entity& entity) {
    // Removal outranks death, so a deleted entity that was also dead reads "removed". The handing
    // back is added to whichever applies, as in "dead, handed back".
    std::string state = entity.deleted ? "removed" : entity.dead ? "dead" : "alive";
    if (entity.released) {
        state += ", handed back";
    }
    return state;
}

nlohmann::json position_json(const Position& p) { return {p.x, p.y, p.z}; }

} // namespace

// A negative level fades to black and a positive one fades back in, its size being the duration in
// ticks. Asked at tick 5000 and read at 5250, -1000 gives 0.25 and 1000 gives 0.75.
float fade_alpha(int fade_level, std::uint32_t fade_tick, std::uint32_t now) {
    if (fade_level == 0) {
        return 0.0f;
    }
    const std::uint32_t duration =
        static_cast<std::uint32_t>(fade_level < 0 ? -fade_level : fade_level);
    // Unsigned subtraction stays right when the tick counter wraps between the request and now.
    const std::uint32_t elapsed = now - fade_tick;
    // Past its duration the fade holds its final value, fully black or fully clear, until another
    // is asked for.
    const float done =
        elapsed >= duration ? 1.0f : static_cast<float>(elapsed) / static_cast<float>(duration);
    return fade_level < 0 ? done : 1.0f - done;
}

nlohmann::json overlay_json(const World& world, float fade) {
    // Made an array from the start so that no spotlights gives [] and not null; the lists in
    // map_json do the same.
    nlohmann::json lights = nlohmann::json::array();
    for (const SpotLight& light : world.screen.current.spotlights) {
        lights.push_back(
            {{"position", {light.position[0], light.position[1], light.position[2]}},
             {"direction", {light.direction[0], light.direction[1], light.direction[2]}},
             {"colour", {light.colour[0], light.colour[1], light.colour[2]}},
             {"distance", light.distance},
             {"brightness", light.brightness},
             {"radius", light.radius}});
    }
    // When no entity is found for the player, dead is false.
    const Entity* player = live_entity(world, world.player.ped);
    return {{"wanted", world.player.wanted_level},
            {"fake_wanted", world.police.fake_wanted_level},
            {"fade", fade},
            {"dead", player != nullptr && player->dead},
            {"spotlights", lights},
            {"width", world.screen.current.width},
            {"height", world.screen.current.height}};
}

nlohmann::json map_json(const World& world, const RunWatch& watch) {
    nlohmann::json entities = nlohmann::json::array();
    for (const auto& [handle, entity] : world.entities) {
        // The crowd the game made on its own is left out; the player and
        // whatever the plugin made or points at is shown.
        const std::string role = role_of(world, watch, entity);
        if (role == "ped" || role == "vehicle") {
            continue;
        }
        // A model that is not found gives an empty name, and the entity is still listed.
        const ModelInfo* model = find_model(world, entity.model);
        entities.push_back({{"handle", handle},
                            {"kind", entity.kind == EntityKind::vehicle ? "vehicle" : "ped"},
                            {"role", role},
                            {"model", model != nullptr ? model->name : ""},
                            {"state", state_of(entity)},
                            {"position", position_json(entity.position)},
                            {"heading", entity.heading},
                            {"in_vehicle", entity.vehicle}});
    }
    nlohmann::json blips = nlohmann::json::array();
    for (const auto& [handle, blip] : world.blips) {
        // A blip whose entity is not found keeps its place in the list with a null position.
        // Otherwise the position is the entity's current one, so the blip moves with it.
        const Entity* on = find_entity(world, blip.entity);
        blips.push_back(
            {{"handle", handle},
             {"entity", blip.entity},
             {"sprite", blip.sprite},
             {"state", blip.removed ? "removed" : "shown"},
             {"position", on != nullptr ? position_json(on->position) : nlohmann::json()}});
    }
    nlohmann::json incidents = nlohmann::json::array();
    for (const auto& [id, incident] : world.incidents) {
        incidents.push_back({{"id", id},
                             {"service", incident.service},
                             {"units", incident.units},
                             {"state", incident.valid ? "on the way" : "called off"},
                             {"position", position_json(incident.position)}});
    }
    return {{"entities", entities}, {"blips", blips}, {"incidents", incidents}};
}
