// PNG pictures: the SVG picture, handed to a converter.
#include "picture/frame_picture.h"
#include "platform/files.h"
#include "platform/svg_converter.h"

#include <cstdio>
#include <filesystem>

Conversion write_frame_png(const FrameDrawing& frame, int screen_w, int screen_h,
                           const std::string& path, const char* converter) {
    const std::string svg_path = path + ".svg.tmp";
    if (!write_frame_svg(frame, screen_w, screen_h, svg_path).empty()) {
        return Conversion::failed;
    }
    // The converter writes a name of its own, made anew (a link put there is
    // refused, and left), renamed over path once it is whole: what stands at
    // path (a link, a hard-linked file) is replaced, never written through.
    const std::string scratch = path + new_file_scratch_suffix;
    Conversion converted = convert_svg_to_png(converter, svg_path, scratch);
    std::remove(svg_path.c_str());
    std::error_code ec;
    if (converted == Conversion::done) {
        std::filesystem::rename(scratch, path, ec);
        if (ec) {
            std::filesystem::remove(scratch, ec); // no part of a PNG is left
            converted = Conversion::failed;
        }
    }
    return converted;
}
