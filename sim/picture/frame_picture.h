// Pictures of a kept frame: rectangles and texts placed, sized and coloured as
// the game draws them, over a plain backdrop standing in for the game world.
#pragma once

#include "game/screen.h"
#include "platform/svg_converter.h"

#include <string>

// The frame as an SVG document of screen_w × screen_h pixels. Rectangles are
// painted first and texts over them, as the game layers script drawing. Each
// text sits in a group translated to where the game places it: the top-left
// of the text, or its top-centre when centred.
std::string frame_svg(const FrameDrawing& frame, int screen_w, int screen_h);

// Text made safe inside XML (and HTML): & < > " escaped, control characters
// as spaces.
std::string xml_text(const std::string& text);

// Writes the picture as a new file at path: empty when it is whole,
// otherwise the system's reason.
std::string write_frame_svg(const FrameDrawing& frame, int screen_w, int screen_h,
                            const std::string& path);

// The same picture as a PNG, converted by the given SVG converter (librsvg's
// command-line tool by default). Short of done, no PNG is left at path.
Conversion write_frame_png(const FrameDrawing& frame, int screen_w, int screen_h,
                           const std::string& path, const char* converter = "rsvg-convert");
