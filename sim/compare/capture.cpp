/*
 * Decides whether two frames' drawings count as the same, by exact equality with no tolerance, and
 * makes the reduced copy that holds what that test reads plus the frame and tick.
 */
#include "compare/capture.h"

#include <algorithm>

namespace {

bool same_text(const TextCommand& a, const TextCommand& b) {
    return a.text == b.text && a.x == b.x && a.y == b.y && same_style(a.style, b.style);
}

bool same_rect(const RectCommand& a, const RectCommand& b) {
    return a.centre_x == b.centre_x && a.centre_y == b.centre_y && a.width == b.width &&
           a.height == b.height && std::equal(a.colour, a.colour + 4, b.colour);
}

} // namespace

bool same_style(const TextStyle& a, const TextStyle& b) {
    return a.font == b.font && a.scale == b.scale && a.size == b.size &&
           std::equal(a.colour, a.colour + 4, b.colour) && a.wrap_start == b.wrap_start &&
           a.wrap_end == b.wrap_end && a.centre == b.centre &&
           std::equal(a.dropshadow, a.dropshadow + 5, b.dropshadow);
}

FrameDrawing drawing_as_compared(const FrameDrawing& drawing) {
    FrameDrawing kept;
    // Carried along but not compared, so a still screen is the same drawing at any frame or tick.
    kept.frame = drawing.frame;
    kept.tick = drawing.tick;
    kept.width = drawing.width;
    kept.height = drawing.height;
    kept.texts = drawing.texts;
    kept.rects = drawing.rects;
    return kept;
}

bool same_drawing(const FrameDrawing& a, const FrameDrawing& b) {
    // These std::equal calls take both ends, so lists of different lengths differ. Order counts
    // too: the same texts drawn in another order are another drawing.
    return a.width == b.width && a.height == b.height &&
           std::equal(a.texts.begin(), a.texts.end(), b.texts.begin(), b.texts.end(), same_text) &&
           std::equal(a.rects.begin(), a.rects.end(), b.rects.begin(), b.rects.end(), same_rect);
}
