// An honest approximation of the game's text layout: how wide a text is, how
// tall one line is and where a text wraps, in screen fractions, from its style.
// Glyph widths are those of a common sans-serif face (the metrics of Arial and
// Liberation Sans; font 1 in its narrow cut), so a picture drawn in that face
// wraps where the game model says it does.
#pragma once

#include "game/screen.h"

#include <string>
#include <vector>

// Height of one line of text of this size and font, as a fraction of the screen height.
float text_line_height(float size, int font);

// The text's em (font size) in pixels on a screen screen_h pixels tall.
float text_em_px(float size, int font, int screen_h);

// Width of the text on one line, as a fraction of the screen width.
float text_width(const std::string& text, const TextStyle& style, int screen_w, int screen_h);

// The space a text starting at x may fill before it wraps, as a fraction of
// the screen width: up to the wrap end, or the whole wrap span when centred.
float text_wrap_space(const TextStyle& style, float x);

// Lines the text takes when it starts at x and wraps at the style's wrap end;
// 0 for an empty text.
int text_line_count(const std::string& text, const TextStyle& style, float x, int screen_w,
                    int screen_h);

// The same layout, line by line.
std::vector<std::string> text_lines(const std::string& text, const TextStyle& style, float x,
                                    int screen_w, int screen_h);
