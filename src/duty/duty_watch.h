// The end of a shift on the player's death.
#pragma once

// Returns at once while the player lives. After a death: releases partners
// 0 to 3, puts the default character on with default clothes, waits until the
// player is alive again and only then clears on_duty.
void reset_after_death();
