// The start of a shift: station, officer model, partners, patrol car, weapons.
#pragma once

// Blocks the calling script through the whole sequence, menus included. Does
// nothing when the player's ped is dead or missing.
void go_on_duty();
