// What the game draws: the text style being set up, the text command being
// built, and every frame's finished drawing.
#pragma once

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
    int edge[5] = {};
};

struct TextCommand {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    TextStyle style;
};

struct RectCommand {
    float centre_x = 0.0f;
    float centre_y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    int colour[4] = {};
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
    std::vector<TextCommand> texts;
    std::vector<RectCommand> rects;
    std::vector<SpotLight> spotlights;
    std::vector<SoundPlayed> sounds;
};

struct Screen {
    int width = 1920;
    int height = 1080;
    // The text command being built: style calls, then begin, component, end.
    TextStyle style;
    std::string label;
    std::string component;
    FrameDrawing current;
    // Finished frames, newest last; at most keep_frames of them.
    std::deque<FrameDrawing> history;
    std::size_t keep_frames = 4096;
};

// Closes the frame being drawn and starts the next one.
void screen_next_frame(Screen& screen, std::uint64_t frame, std::uint32_t tick);
