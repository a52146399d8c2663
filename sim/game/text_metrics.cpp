#include "game/text_metrics.h"

#include <cmath>

namespace {
// Average glyph advance and line height at size 1.0, in pixels of a
// 1080-line screen; font 1 (the title font) runs a little wider.
constexpr float glyph_advance_px[2] = {17.0f, 20.0f};
constexpr float line_height_px[2] = {38.0f, 42.0f};

int font_row(int font) { return font == 1 ? 1 : 0; }
} // namespace

float text_line_height(float size, int font) {
    return size * line_height_px[font_row(font)] / 1080.0f;
}

float text_width(const std::string& text, const TextStyle& style, int screen_w, int screen_h) {
    // Glyphs scale with the screen's height, so their width in fractions
    // depends on the aspect ratio.
    const float px = static_cast<float>(text.size()) * style.size *
                     glyph_advance_px[font_row(style.font)] * static_cast<float>(screen_h) /
                     1080.0f;
    return px / static_cast<float>(screen_w);
}

int text_line_count(const std::string& text, const TextStyle& style, float x, int screen_w,
                    int screen_h) {
    if (text.empty()) {
        return 0;
    }
    const float space = style.centre ? style.wrap_end - style.wrap_start : style.wrap_end - x;
    if (space <= 0.0f) {
        return 1;
    }
    const float width = text_width(text, style, screen_w, screen_h);
    const int lines = static_cast<int>(std::ceil(width / space));
    return lines < 1 ? 1 : lines;
}
