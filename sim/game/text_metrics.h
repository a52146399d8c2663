// An honest approximation of the game's text layout: how wide a text is and
// how tall one line is, in screen fractions, from its style.
#pragma once

#include "game/screen.h"

#include <string>

// Height of one line of text of this size and font, as a fraction of the screen height.
float text_line_height(float size, int font);

// Width of the text on one line, as a fraction of the screen width.
float text_width(const std::string& text, const TextStyle& style, int screen_w, int screen_h);

// Lines the text takes when it starts at x and wraps at the style's wrap end.
int text_line_count(const std::string& text, const TextStyle& style, float x, int screen_w,
                    int screen_h);
