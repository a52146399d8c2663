// The bounds a scenario file is read within, each stated once: the parser,
// the commands and the output names hold files to them, and --help shows them.
#pragma once

#include <cstddef>

// Scenario files are written by hand (the demo's is 3 KB); anything larger
// is not one, and would only cost memory.
inline constexpr std::size_t max_scenario_bytes = std::size_t{1} << 20;
// A scenario's name, which names its output folder.
inline constexpr std::size_t max_name_chars = 64;
// Every picture is a file or two and a converter run: a bound on what one
// run can write and on how long it takes.
inline constexpr std::size_t max_pictures = 100;
// Partner numbers go on counting from shift to shift; far more than a run makes.
inline constexpr int max_partner_number = 9999;
// The wanted levels a scenario gives: 0 (none) to the game's five stars.
inline constexpr int max_wanted_level = 5;
// A screen's width or height in pixels.
inline constexpr int max_screen_pixels = 16384;
