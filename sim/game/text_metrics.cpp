#include "game/text_metrics.h"

#include <cstddef>

namespace {

// At size 1.0 on a 1080-line screen: the em and the line height in pixels.
// Font 1, the script face of titles, sets taller lines of narrower glyphs.
constexpr float em_px = 36.0f;
constexpr float line_height_px[2] = {40.0f, 44.0f};
constexpr float width_factor[2] = {1.0f, 0.82f};
constexpr float reference_height = 1080.0f;

int font_row(int font) { return font == 1 ? 1 : 0; }

// Advance widths in thousandths of an em for the printable ASCII characters
// from ' ' (32) to '~' (126).
constexpr short advance[95] = {
    278, 278, 355, 556, 556, 889, 667,  191, 333, 333, 389, 584, 278, 333, 278, 278, // ' ' to '/'
    556, 556, 556, 556, 556, 556, 556,  556, 556, 556,                               // digits
    278, 278, 584, 584, 584, 556, 1015,                                              // ':' to '@'
    667, 667, 722, 722, 667, 611, 778,  722, 278, 500, 667, 556, 833,                // A to M
    722, 778, 667, 778, 722, 667, 611,  722, 667, 944, 667, 667, 611,                // N to Z
    278, 278, 278, 469, 556, 333,                                                    // '[' to '`'
    556, 556, 500, 556, 556, 278, 556,  556, 222, 222, 500, 222, 833,                // a to m
    556, 556, 556, 556, 333, 500, 278,  556, 500, 722, 500, 500, 500,                // n to z
    334, 260, 334, 584,                                                              // '{' to '~'
};
constexpr short unknown_advance = 556;

float advance_units(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 32 && code <= 126 ? advance[code - 32] : unknown_advance;
}

// Pixels per thousandth of an em.
float unit_px(const TextStyle& style, int screen_h) {
    return text_em_px(style.size, style.font, screen_h) * width_factor[font_row(style.font)] /
           1000.0f;
}

float width_px(const std::string& text, std::size_t begin, std::size_t end, float unit) {
    float units = 0.0f;
    for (std::size_t i = begin; i < end; ++i) {
        units += advance_units(text[i]);
    }
    return units * unit;
}

// Greedy word wrap, as text engines do: words go on the line while they fit;
// a word wider than a whole line is broken between characters. Calls
// line(begin, end) for each line, without the spaces at the break.
template <typename OnLine>
int wrap(const std::string& text, float space_px, float unit, OnLine line) {
    if (text.empty()) {
        return 0;
    }
    if (space_px <= 0.0f) {
        // Starts past the wrap end: nothing to wrap against, one line.
        line(0, text.size());
        return 1;
    }
    int lines = 0;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        std::size_t end = pos; // end of what fits so far
        float used = 0.0f;
        std::size_t i = pos;
        while (i < n) {
            std::size_t word_end = i;
            while (word_end < n && text[word_end] != ' ') {
                ++word_end;
            }
            const float word = width_px(text, i, word_end, unit);
            const float gap = width_px(text, end, i, unit); // spaces before the word
            if (end > pos && used + gap + word > space_px) {
                break;
            }
            if (end == pos && word > space_px) {
                // A word alone wider than the line: take what fits, at least a character.
                std::size_t cut = i;
                float w = 0.0f;
                while (cut < word_end &&
                       (cut == i || w + advance_units(text[cut]) * unit <= space_px)) {
                    w += advance_units(text[cut]) * unit;
                    ++cut;
                }
                end = cut;
                used = w;
                break;
            }
            used += gap + word;
            end = word_end;
            i = word_end;
            while (i < n && text[i] == ' ') {
                ++i;
            }
        }
        line(pos, end);
        ++lines;
        pos = end;
        while (pos < n && text[pos] == ' ') {
            ++pos;
        }
    }
    return lines;
}

} // namespace

float text_line_height(float size, int font) {
    return size * line_height_px[font_row(font)] / reference_height;
}

float text_em_px(float size, int, int screen_h) {
    // Glyphs scale with the screen's height, whatever its width.
    return size * em_px * static_cast<float>(screen_h) / reference_height;
}

float text_width(const std::string& text, const TextStyle& style, int screen_w, int screen_h) {
    return width_px(text, 0, text.size(), unit_px(style, screen_h)) / static_cast<float>(screen_w);
}

float text_wrap_space(const TextStyle& style, float x) {
    return style.centre ? style.wrap_end - style.wrap_start : style.wrap_end - x;
}

int text_line_count(const std::string& text, const TextStyle& style, float x, int screen_w,
                    int screen_h) {
    const float space_px = text_wrap_space(style, x) * static_cast<float>(screen_w);
    return wrap(text, space_px, unit_px(style, screen_h), [](std::size_t, std::size_t) {});
}

std::vector<std::string> text_lines(const std::string& text, const TextStyle& style, float x,
                                    int screen_w, int screen_h) {
    std::vector<std::string> lines;
    const float space_px = text_wrap_space(style, x) * static_cast<float>(screen_w);
    wrap(text, space_px, unit_px(style, screen_h), [&](std::size_t begin, std::size_t end) {
        lines.push_back(text.substr(begin, end - begin));
    });
    return lines;
}
