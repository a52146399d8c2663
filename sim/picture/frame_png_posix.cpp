// PNG pictures through an SVG converter run as a child process.
#include "picture/frame_picture.h"

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

bool write_frame_png(const FrameDrawing& frame, int screen_w, int screen_h, const std::string& path,
                     const char* converter) {
    const std::string svg_path = path + ".svg.tmp";
    if (!write_frame_svg(frame, screen_w, screen_h, svg_path)) {
        return false;
    }
    std::string output = "--output=" + path;
    char format[] = "--format=png";
    // argv holds pointers into output and svg_path, not copies, so both strings must stay alive
    // and unchanged through the spawn; the null pointer ends the list.
    char* argv[] = {const_cast<char*>(converter), format, output.data(),
                    const_cast<char*>(svg_path.c_str()), nullptr};
    pid_t child = 0;
    bool converted = false;
    if (posix_spawnp(&child, converter, nullptr, nullptr, argv, environ) == 0) {
        int status = 0;
        // Waits for the child before the SVG is removed below. A converter killed by a signal
        // counts as failed, as does a nonzero exit status.
        converted =
            waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::remove(svg_path.c_str());
    return converted;
}
