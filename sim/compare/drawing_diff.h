// What changed between two drawings of the same frame, named as a modder
// would say it: a text or a rectangle moved (by how many pixels, which way),
// changed, added or removed; a rectangle and the text on it that moved
// together are one row.
#pragma once

#include "game/screen.h"

#include <string>
#include <vector>

// A box on the screen, in pixels.
struct PixelBox {
    float x = 0, y = 0, w = 0, h = 0;
};

struct DrawingChange {
    std::string what; // "row \"Female LSPD\" moved 2 px down"
    bool in_old = false, in_new = false;
    PixelBox old_box, new_box;
};

std::vector<DrawingChange> drawing_changes(const FrameDrawing& old_frame,
                                           const FrameDrawing& new_frame);
