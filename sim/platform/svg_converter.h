// An SVG-to-PNG converter run as a child process.
#pragma once

#include <string>

// Runs converter (a program found on the search path, such as librsvg's
// rsvg-convert) as `converter --format=png --output=<png_path> <svg_path>`
// and waits for it. True when it ran and exited with status 0.
bool convert_svg_to_png(const char* converter, const std::string& svg_path,
                        const std::string& png_path);
