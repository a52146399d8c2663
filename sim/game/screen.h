// What the game draws: the text style being set up, the text command being
// built, and every frame's finished drawing.
#pragma once

#include "game/defaults.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct TextStyle {
    int font = 0;
    float scale = 1.0f;
    float size = 1.0f;
    int colour[4] = {255, 255, 255, 255};
    float wrap_start = 0.0f;
    float wrap_end = 1.0f;
    bool centre = false;
    int dropshadow[5] = {};
    // No edge: the game's set_text_edge does nothing, so no text has one.
};

struct TextCommand {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    TextStyle style;
    // Place in the frame's drawing order, shared with the rectangles.
    int sequence = 0;
};

struct RectCommand {
    float centre_x = 0.0f;
    float centre_y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    int colour[4] = {};
    int sequence = 0; // place in the frame's drawing order
};

struct SpotLight {
    float position[3] = {};
    float direction[3] = {};
    int colour[3] = {};
    float distance = 0.0f;
    float brightness = 0.0f;
    float roundness = 0.0f;
    float radius = 0.0f;
    float falloff = 0.0f;
};

struct SoundPlayed {
    int sound_id = 0;
    std::string name;
    std::string set;
};

struct FrameDrawing {
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    // The display's size while the frame was drawn.
    int width = default_screen_w;
    int height = default_screen_h;
    std::vector<TextCommand> texts;
    std::vector<RectCommand> rects;
    std::vector<SpotLight> spotlights;
    std::vector<SoundPlayed> sounds;
    int draw_count = 0; // texts and rectangles drawn so far
};

struct Screen {
    // The display: frames are drawn at this size, and the drawing natives'
    // positions and sizes are fractions of it.
    int width = default_screen_w;
    int height = default_screen_h;
    // What get_screen_resolution answers. The game answers 1280x720 on every
    // display; only a test or a scenario's `canvas` sets another size, to try
    // the plugin's layout at it, which the game itself never does.
    int canvas_width = game_canvas_width;
    int canvas_height = game_canvas_height;
    // The text command being built: style calls, then begin, component, end.
    TextStyle style;
    std::string label;
    std::string component;
    FrameDrawing current;
    // Finished frames, newest last; at most keep_frames of them.
    std::deque<FrameDrawing> history;
    std::size_t keep_frames = 4096;
};

// Closes the frame being drawn and starts the next one at the screen's
// current resolution.
void screen_next_frame(Screen& screen, std::uint64_t frame, std::uint32_t tick);

// The drawing of frame number `frame`: the frame being drawn or a kept one;
// nullptr once it has left the history (or before it has begun).
const FrameDrawing* find_frame(const Screen& screen, std::uint64_t frame);
