// The suspicious-vehicle callout: an armed, hostile driver in a random
// civilian vehicle near the player, watched until the driver or the player
// dies or the driver is gone.
#pragma once

// Runs the whole callout and clears callout_active at its end. Every type
// plays out the same way.
void run_vehicle_callout(int type_index);
