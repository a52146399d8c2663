// What the on-duty key commands do besides toggling a flag.
#pragma once

// Hands-up on the entity the player has locked on to, or aims at freely;
// nothing when the game names no existing entity.
void hands_up_on_locked_on_target();
void hands_up_on_free_aim_target();

// Each request keeps only its newest incident, deleting the one before.
void request_fire_and_rescue();
void request_paramedics();
// Police sent to the player's ped, with a fake wanted level for 20 s.
void request_backup();
