// What a session starts with unless told otherwise: the clock's first tick,
// the game time a frame advances it by, the screen's size, the trace kept and
// the scripts' stacks. Every layer that states a default takes it from here.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t default_start_tick = 100000;
inline constexpr std::uint32_t default_frame_ms = 16;
inline constexpr int default_screen_w = 1920;
inline constexpr int default_screen_h = 1080;
// The trace entries kept when a session keeps only the newest of them.
inline constexpr std::size_t default_trace_ring = 256;
// Each script's fiber stack.
inline constexpr std::size_t default_script_stack_size = 512 * 1024;
// What get_screen_resolution answers in the game on every display; not a
// default but the game's fixed answer, which only tests change.
inline constexpr int game_canvas_width = 1280;
inline constexpr int game_canvas_height = 720;
