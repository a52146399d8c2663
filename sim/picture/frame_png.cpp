// PNG pictures: the SVG picture, handed to a converter.
#include "picture/frame_picture.h"
#include "platform/svg_converter.h"

#include <cstdio>

Conversion write_frame_png(const FrameDrawing& frame, int screen_w, int screen_h,
                           const std::string& path, const char* converter) {
    const std::string svg_path = path + ".svg.tmp";
    if (!write_frame_svg(frame, screen_w, screen_h, svg_path)) {
        std::remove(svg_path.c_str());
        return Conversion::failed;
    }
    const Conversion converted = convert_svg_to_png(converter, svg_path, path);
    std::remove(svg_path.c_str());
    if (converted != Conversion::done) {
        std::remove(path.c_str()); // no part of a PNG is left
    }
    return converted;
}
