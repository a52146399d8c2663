// A frame's drawing (its texts and rectangles, as a comparison sees them) in
// the bytes of a message between processes.
#pragma once

#include "game/screen.h"

#include <string>
#include <string_view>

std::string encode_drawing(const FrameDrawing& drawing);
FrameDrawing decode_drawing(std::string_view bytes);
