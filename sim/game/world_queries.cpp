/*
 * Looks up entities, models and the player in a const World, mirroring the lookups of
 * game/world.cpp without allowing changes.
 */
#include "game/world_queries.h"

const Entity* find_entity(const World& world, int handle) {
    const auto found = world.entities.find(handle);
    return found == world.entities.end() ? nullptr : &found->second;
}

const Entity* live_entity(const World& world, int handle) {
    const Entity* entity = find_entity(world, handle);
    return entity != nullptr && !entity->deleted ? entity : nullptr;
}

const ModelInfo* find_model(const World& world, std::uint32_t hash) {
    const auto found = world.models.find(hash);
    return found == world.models.end() ? nullptr : &found->second;
}

const ModelInfo* find_model(const World& world, const std::string& name) {
    // The map is keyed by joaat hash, so a name is hashed first and no strings are compared.
    return find_model(world, joaat(name.c_str()));
}

const Entity& player_ped(const World& world) { return world.entities.at(world.player.ped); }

std::string model_name(const World& world, std::uint32_t hash) {
    const ModelInfo* model = find_model(world, hash);
    return model != nullptr ? model->name : std::string();
}

int shown_wanted_level(const World& world) {
    // A fake level of 0 counts as unset: fake 3 over real 1 shows 3, fake 0 shows 1.
    return world.police.fake_wanted_level != 0 ? world.police.fake_wanted_level
                                               : world.player.wanted_level;
}
