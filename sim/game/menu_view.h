// Reads a menu off a frame the way a player looks at the screen: a title line
// (black bar, script font), item lines (grey bars) and one highlighted item
// (blue bar, black text). Nothing here knows the plugin's code; only what the
// frame drew.
#pragma once

#include "game/screen.h"

#include <optional>
#include <string>
#include <vector>

enum class MenuViewLayout { vertical, horizontal };

// One line of a menu as drawn, in screen pixels.
struct MenuLineView {
    std::string text;
    float text_x = 0.0f; // where the text starts
    float text_y = 0.0f; // top of the text
    float left = 0.0f;   // the bar under it
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    int text_colour[4] = {};
    int bar_colour[4] = {};
    float text_size = 0.0f;
    int font = 0;
};

struct MenuView {
    std::string title;
    // In the menu's own order: top to bottom in a vertical menu; in a
    // horizontal one from the centred item leftwards, as the row is laid out.
    std::vector<std::string> labels;
    int highlighted = -1; // index into labels
    std::string highlighted_label;
    MenuViewLayout layout = MenuViewLayout::vertical;
    MenuLineView title_line;
    std::vector<MenuLineView> items; // same order as labels
};

// Every menu the frame shows, in drawing order.
std::vector<MenuView> menus_on_screen(const FrameDrawing& frame);
// The first menu the frame shows, if any.
std::optional<MenuView> menu_on_screen(const FrameDrawing& frame);
