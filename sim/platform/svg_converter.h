// An SVG-to-PNG converter run as a child process.
#pragma once

#include <string>

enum class Conversion {
    done,         // the converter ran and exited with status 0
    no_converter, // none could be started: not installed
    failed,       // it ran and failed: the PNG may be missing or cut short
};

// Runs converter (a program found on the search path, such as librsvg's
// rsvg-convert) as `converter --format=png <svg_path>` and waits for it. Its
// standard output is png_path, made anew: a file or link already at that
// name fails the conversion and is left as it is, never written through. A
// PNG not converted in full is removed.
Conversion convert_svg_to_png(const char* converter, const std::string& svg_path,
                              const std::string& png_path);
