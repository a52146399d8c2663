// What a session starts with unless told otherwise: the clock's first tick,
// the game time a frame advances it by, and the screen's size. Every layer
// that states a default takes it from here.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t default_start_tick = 100000;
inline constexpr std::uint32_t default_frame_ms = 16;
inline constexpr int default_screen_w = 1920;
inline constexpr int default_screen_h = 1080;
// What get_screen_resolution answers in the game on every display; not a
// default but the game's fixed answer, which only tests change.
inline constexpr int game_canvas_width = 1280;
inline constexpr int game_canvas_height = 720;
