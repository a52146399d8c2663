// What the suspicious-vehicle callout picks from: civilian vehicle models and
// the subject's weapons.
#pragma once

constexpr int civilian_vehicle_count = 150;

// Two names stand twice, so those models come up twice as often.
extern const char* const civilian_vehicles[civilian_vehicle_count];

// Eight consecutive values of each run of 1200 pick the same row, so any
// draw lands in 0..149.
constexpr int civilian_vehicle_index(int draw) { return (draw % 1200) / 8; }

constexpr int subject_weapon_count = 3;

// Only rows 0 and 1 are ever handed out (docs/architecture.md, "Kept on purpose").
extern const char* const subject_weapons[subject_weapon_count];
