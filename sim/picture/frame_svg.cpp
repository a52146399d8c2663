/*
 * Turns a kept frame into SVG text, built up by appending to one string, so the order of the calls
 * is the order of painting. The frame's positions and sizes are fractions of the screen,
 * multiplied by its width and height on the way out; texts are first broken into lines by the
 * game's own layout. Numbers, colours and opacities go through small formatters, and texts and
 * sound names through the XML escaping. The finished string is then handed to the file writer in
 * one piece.
 */
#include "game/text_metrics.h"
#include "picture/frame_picture.h"
#include "platform/files.h"

#include <cstdio>
#include <string>

namespace {

// The sans-serif faces whose widths the text layout uses; font 1, the game's
// script face for titles, is shown in the narrow cut, slanted.
constexpr const char* font_families[2] = {"Liberation Sans, Arial, Helvetica, sans-serif",
                                          "Liberation Sans Narrow, Arial Narrow, sans-serif"};
// Height above and depth below the baseline, as fractions of the em; together the face's box is
// 1.117 em high.
constexpr float face_ascent = 0.905f;
constexpr float face_descent = 0.212f;

// Formats with three decimals, then trims: 12.500 gives "12.5" and 3.000 gives "3". The point
// stops the trimming of zeros, so 100.000 keeps its own and gives "100". A tiny negative such as
// -0.0001 trims to "-0" and is written as "0".
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    std::string out = text;
    while (!out.empty() && out.back() == '0') {
        out.pop_back();
    }
    if (!out.empty() && out.back() == '.') {
        out.pop_back();
    }
    return out == "-0" ? "0" : out;
}

// Clamping keeps each channel to two hex digits, so the seven characters and the terminator
// exactly fill the buffer: 300 becomes ff and -5 becomes 00.
std::string hex_colour(int r, int g, int b) {
    auto clamp = [](int c) { return c < 0 ? 0 : c > 255 ? 255 : c; };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", clamp(r), clamp(g), clamp(b));
    return text;
}

// Gives the attribute with a leading blank, ready to append inside a tag. Full alpha gives
// nothing, as SVG paints opaque by default; 128 gives 0.502, and a negative alpha counts as 0.
std::string opacity(const char* attribute, int alpha) {
    if (alpha >= 255) {
        return {};
    }
    return std::string(" ") + attribute + "=\"" + number(alpha < 0 ? 0.0f : alpha / 255.0f) + "\"";
}

// Dusk over the city: sky, a skyline on the horizon, the street below.
void add_backdrop(std::string& svg, int w, int h) {
    svg += "<defs><linearGradient id=\"world\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
           "<stop offset=\"0\" stop-color=\"#2c3e55\"/>"
           "<stop offset=\"0.55\" stop-color=\"#c08a6a\"/>"
           "<stop offset=\"0.56\" stop-color=\"#3d4145\"/>"
           "<stop offset=\"1\" stop-color=\"#1f2224\"/>"
           "</linearGradient></defs>\n";
    svg += "<rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" fill=\"url(#world)\"/>\n";
    // Building heights in thousandths of the screen height, repeated across.
    constexpr int heights[] = {38, 62, 27, 95, 51, 74, 33, 118, 46, 66, 30, 84, 57, 41, 102};
    constexpr int count = static_cast<int>(sizeof heights / sizeof heights[0]);
    // Lies between the gradient's stops at 0.55 and 0.56, so the feet of the buildings cover the
    // change from sky to street. On a screen 1080 high it is at 599.4.
    const float horizon = 0.555f * static_cast<float>(h);
    const float width = static_cast<float>(w) / 64.0f; // touching: one silhouette
    svg += "<g fill=\"#232a36\" opacity=\"0.7\">";
    for (int i = 0; i < 64; ++i) {
        // An entry of 118 on a screen 1080 high gives a building of 127.44 pixels. The modulo
        // starts the 15 heights over until the 64 columns are filled.
        const float height =
            static_cast<float>(heights[i % count]) * 0.001f * static_cast<float>(h);
        // SVG's y grows downward, so the top edge is the horizon less the height. The extra half
        // pixel makes neighbours overlap, which keeps hairline gaps out of the silhouette.
        svg += "<rect x=\"" + number(static_cast<float>(i) * width) + "\" y=\"" +
               number(horizon - height) + "\" width=\"" + number(width + 0.5f) + "\" height=\"" +
               number(height) + "\"/>";
    }
    svg += "</g>\n";
}

// The command gives its centre and size as fractions of the screen, while SVG wants the top-left
// corner in pixels. A centre_x of 0.5 with a width of 0.2 on 1920 pixels gives x 768 and width
// 384.
void add_rect(std::string& svg, const RectCommand& rect, float w, float h) {
    svg += "<rect x=\"" + number((rect.centre_x - rect.width * 0.5f) * w) + "\" y=\"" +
           number((rect.centre_y - rect.height * 0.5f) * h) + "\" width=\"" +
           number(rect.width * w) + "\" height=\"" + number(rect.height * h) + "\" fill=\"" +
           hex_colour(rect.colour[0], rect.colour[1], rect.colour[2]) + "\"" +
           opacity("fill-opacity", rect.colour[3]) + "/>\n";
}

// One <text> per laid-out line, relative to the text's place.
void add_lines(std::string& svg, const std::vector<std::string>& lines, float line_px,
               float baseline, float dx, float dy, const std::string& paint) {
    // SVG places text by its baseline, so line k sits k line heights below the first one's
    // baseline. dx and dy shift the whole block, which is how the shadow reuses this.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        svg += "<text x=\"" + number(dx) + "\" y=\"" +
               number(dy + baseline + static_cast<float>(k) * line_px) + "\"" + paint + ">" +
               xml_text(lines[k]) + "</text>\n";
    }
}

// Lays the text out, works out its baseline, then writes one group holding the shadow's lines and
// the text's own.
void add_text(std::string& svg, const TextCommand& text, int w, int h) {
    const TextStyle& style = text.style;
    const std::vector<std::string> lines = text_lines(text.text, style, text.x, w, h);
    // Leaves before the group is opened, so a text without lines adds nothing to the picture.
    if (lines.empty()) {
        return;
    }
    const float em = text_em_px(style.size, style.font, h);
    // The line height is a fraction of the screen height, hence the product. With a line of 40
    // pixels and an em of 30, the face's box takes 33.51; half of the remaining 6.49 goes above
    // it, and the ascent of 27.15 puts the baseline at 30.395.
    const float line_px = text_line_height(style.size, style.font) * static_cast<float>(h);
    // The face's box centred in the line, its baseline below the text's top.
    const float baseline = (line_px - (face_ascent + face_descent) * em) * 0.5f + face_ascent * em;

    // Font, size and anchor are set on the group and inherited by the lines inside. With the
    // middle anchor, a line's x of 0 is its centre, so the same translation serves centred and
    // left-aligned texts. Preserved space keeps runs of blanks from collapsing.
    svg += "<g transform=\"translate(" + number(text.x * static_cast<float>(w)) + " " +
           number(text.y * static_cast<float>(h)) + ")\" font-family=\"" +
           font_families[style.font == 1 ? 1 : 0] + "\" font-size=\"" + number(em) + "\"" +
           (style.font == 1 ? " font-style=\"italic\"" : "") +
           (style.centre ? " text-anchor=\"middle\"" : "") + " xml:space=\"preserve\">\n";
    // The shadow is written first so that the text covers it. Its offset grows with the em: a
    // distance of 2 at an em of 30 moves it 3.6 pixels right and down. Zero or less means no
    // shadow.
    if (style.dropshadow[0] > 0) {
        const float offset = static_cast<float>(style.dropshadow[0]) * em * 0.06f;
        add_lines(svg, lines, line_px, baseline, offset, offset,
                  " fill=\"" +
                      hex_colour(style.dropshadow[1], style.dropshadow[2], style.dropshadow[3]) +
                      "\"" + opacity("fill-opacity", style.dropshadow[4]));
    }
    const std::string paint = " fill=\"" +
                              hex_colour(style.colour[0], style.colour[1], style.colour[2]) + "\"" +
                              opacity("fill-opacity", style.colour[3]);
    add_lines(svg, lines, line_px, baseline, 0.0f, 0.0f, paint);
    svg += "</g>\n";
}

} // namespace

std::string xml_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 letters, would
        // compare as negative and turn into blanks. Tabs and line breaks do become blanks.
        default:
            // XML allows no control characters here.
            out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

std::string frame_svg(const FrameDrawing& frame, int screen_w, int screen_h) {
    const auto w = static_cast<float>(screen_w);
    const auto h = static_cast<float>(screen_h);
    // The viewBox equals the pixel size, so one SVG unit is one pixel and the coordinates below
    // need no further scaling.
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(screen_w) + "\" height=\"" + std::to_string(screen_h) +
                      "\" viewBox=\"0 0 " + std::to_string(screen_w) + " " +
                      std::to_string(screen_h) + "\">\n";
    svg += "<title>frame " + std::to_string(frame.frame) + ", tick " + std::to_string(frame.tick) +
           "</title>\n";
    // Sounds can't be drawn, so they are listed as name/set pairs in the description, which is
    // left out when there are none.
    if (!frame.sounds.empty()) {
        svg += "<desc>sounds:";
        for (const SoundPlayed& sound : frame.sounds) {
            svg += " " + xml_text(sound.name) + "/" + xml_text(sound.set);
        }
        svg += "</desc>\n";
    }
    // Later elements cover earlier ones in SVG, so the backdrop has to come before the rectangles,
    // and those before the texts.
    add_backdrop(svg, screen_w, screen_h);
    for (const RectCommand& rect : frame.rects) {
        add_rect(svg, rect, w, h);
    }
    for (const TextCommand& text : frame.texts) {
        add_text(svg, text, screen_w, screen_h);
    }
    svg += "</svg>\n";
    return svg;
}

// The document is complete in memory before the file is written, and the writer's answer is passed
// on as it is.
std::string write_frame_svg(const FrameDrawing& frame, int screen_w, int screen_h,
                            const std::string& path) {
    return write_new_file(path, frame_svg(frame, screen_w, screen_h));
}
