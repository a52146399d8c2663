// One menu line: a filled rectangle with one text on it, placed in screen
// pixels and drawn in the game's screen fractions.
#pragma once

void draw_menu_line(const char* text, float width, float margin, float top, float left,
                    float text_indent, bool selected, bool title);
