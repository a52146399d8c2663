// PNG pictures through an SVG converter run as a child process.
#include "picture/frame_picture.h"

#include <cstdio>
#include <process.h>

namespace {
// The runtime joins the arguments with blanks: quote each, for paths with blanks.
std::string quoted(const std::string& argument) { return "\"" + argument + "\""; }
} // namespace

bool write_frame_png(const FrameDrawing& frame, int screen_w, int screen_h, const std::string& path,
                     const char* converter) {
    const std::string svg_path = path + ".svg.tmp";
    if (!write_frame_svg(frame, screen_w, screen_h, svg_path)) {
        return false;
    }
    const std::string output = quoted("--output=" + path);
    const std::string input = quoted(svg_path);
    const intptr_t status = _spawnlp(_P_WAIT, converter, converter, "--format=png", output.c_str(),
                                     input.c_str(), static_cast<const char*>(nullptr));
    std::remove(svg_path.c_str());
    return status == 0;
}
