/*
 * Builds the starting world and applies changes to its models and entities. Both sit in maps,
 * keyed by name hash and by handle, and the find functions return pointers into them, null for an
 * unknown key. Death and deletion only set flags, so find_entity still returns a deleted entity
 * while live_entity hides it. world_init has to run before the player functions, which look up the
 * handle it stores.
 */
#include "game/world.h"

#include "game/model_names.h"

void world_init(World& world) {
    for (const char* name : game_model_names()) {
        ModelInfo model;
        model.name = name;
        model.hash = joaat(name);
        world.models[model.hash] = model;
    }
    Entity& ped = create_entity(world, EntityKind::ped, joaat("player_zero"),
                                Position{-75.0f, -818.0f, 326.0f}, 0.0f);
    ped.is_player = true;
    // Undoes the true that create_entity sets on every entity.
    ped.created_by_plugin = false;
    world.player.ped = ped.handle;
    world.player.group = 0x2A;
}

void world_begin_frame(World& world) {
    for (auto& [hash, model] : world.models) {
        // The countdown runs only for a requested model still loading: from 2 it reaches 1 here
        // and loads on the next call.
        if (model.requested && !model.loaded && --model.frames_left <= 0) {
            model.loaded = true;
        }
    }
}

Entity* find_entity(World& world, int handle) {
    const auto found = world.entities.find(handle);
    return found == world.entities.end() ? nullptr : &found->second;
}

Entity* live_entity(World& world, int handle) {
    Entity* entity = find_entity(world, handle);
    return entity != nullptr && !entity->deleted ? entity : nullptr;
}

ModelInfo* find_model(World& world, std::uint32_t hash) {
    const auto found = world.models.find(hash);
    return found == world.models.end() ? nullptr : &found->second;
}

ModelInfo* find_model(World& world, const std::string& name) {
    return find_model(world, joaat(name.c_str()));
}

bool model_available(const ModelInfo* model) {
    return model != nullptr && model->in_cdimage && model->valid;
}

Entity& create_entity(World& world, EntityKind kind, std::uint32_t model, Position position,
                      float heading) {
    Entity entity;
    entity.handle = world.next_entity_handle++;
    entity.kind = kind;
    entity.model = model;
    entity.position = position;
    entity.heading = heading;
    entity.created_by_plugin = true;
    // Returns the map's own copy, so callers can go on setting fields; later insertions leave the
    // reference valid.
    return world.entities[entity.handle] = entity;
}

Entity& player_ped(World& world) { return world.entities.at(world.player.ped); }

void kill_entity(World& world, int handle) {
    if (Entity* entity = live_entity(world, handle)) {
        entity->dead = true;
    }
}

void delete_entity(World& world, int handle) {
    if (Entity* entity = find_entity(world, handle)) {
        entity->deleted = true;
    }
}

void kill_player(World& world) { player_ped(world).dead = true; }

void revive_player(World& world) { player_ped(world).dead = false; }
