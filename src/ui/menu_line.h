// One menu line: a filled rectangle with one text on it, placed in screen
// pixels and drawn in the game's screen fractions.
#pragma once

void draw_menu_line(const char* text, float width, float margin, float top, float left,
                    float text_indent, bool selected, bool title);

// A rectangle given by its top-left corner, in screen fractions.
void draw_centered_rect(float left, float top, float width, float height, int r, int g, int b,
                        int a);
