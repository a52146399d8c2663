// The plugin's pseudo-random numbers: the classic runtime generator, one state
// shared by every script, starting at 1 and never seeded.
#pragma once

// Next value in 0..32767.
int next_random();
