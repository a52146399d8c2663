#include "scenario/pictures.h"

#include "picture/frame_picture.h"
#include "scenario/words.h"

#include <filesystem>

namespace {

constexpr long long max_png_pixels = 7680LL * 4320;

} // namespace

bool save_picture(const Screen& screen, const std::string& dir, const std::string& name,
                  std::string& error) {
    // The frame drawn last, at the resolution it was drawn with.
    const FrameDrawing& frame = screen.current;
    const std::filesystem::path base = std::filesystem::path(dir) / name;
    const std::string svg = base.string() + ".svg";
    if (const std::string reason = write_frame_svg(frame, frame.width, frame.height, svg);
        !reason.empty()) {
        error = printable(svg, std::string::npos) + ": " + reason;
        return false;
    }
    // A PNG only where a converter is installed, and up to an 8K screen: a
    // larger one takes the converter the better part of a minute per picture.
    // The SVG stands alone otherwise; but a converter that ran and failed (a
    // full disk, a size limit) left a picture unwritten.
    const std::string png = base.string() + ".png";
    if (static_cast<long long>(frame.width) * frame.height <= max_png_pixels &&
        write_frame_png(frame, frame.width, frame.height, png) == Conversion::failed) {
        error = printable(png, std::string::npos) + ": the converter failed";
        return false;
    }
    return true;
}
