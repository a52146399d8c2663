// No handle used after the plugin let go of it: a ped or vehicle it handed
// back, a blip it removed, or a player ped the game has since replaced.
#pragma once

#include "chaos/violations.h"
#include "sim.h"

#include <set>

struct HandleCheck {
    std::set<int> released_entities;
    std::set<int> released_blips;
    std::set<int> former_player_peds;
    int player_ped = 0;
};

// Checks one native call's handles; player_ped is the game's player ped
// after the call.
void check_handles(HandleCheck& check, const TraceEntry& entry, int player_ped,
                   Violations& violations);
