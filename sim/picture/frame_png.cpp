// PNG pictures: the SVG picture, handed to a converter.
#include "picture/frame_picture.h"
#include "platform/svg_converter.h"

#include <cstdio>

bool write_frame_png(const FrameDrawing& frame, int screen_w, int screen_h, const std::string& path,
                     const char* converter) {
    const std::string svg_path = path + ".svg.tmp";
    if (!write_frame_svg(frame, screen_w, screen_h, svg_path)) {
        return false;
    }
    const bool converted = convert_svg_to_png(converter, svg_path, path);
    std::remove(svg_path.c_str());
    return converted;
}
