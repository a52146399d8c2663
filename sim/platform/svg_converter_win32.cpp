#include "platform/svg_converter.h"

#include <cstdint>
#include <process.h>

namespace {
// The runtime joins the arguments with blanks: quote each, for paths with blanks.
std::string quoted(const std::string& argument) { return "\"" + argument + "\""; }
} // namespace

Conversion convert_svg_to_png(const char* converter, const std::string& svg_path,
                              const std::string& png_path) {
    const std::string output = quoted("--output=" + png_path);
    const std::string input = quoted(svg_path);
    const std::intptr_t status =
        _spawnlp(_P_WAIT, converter, converter, "--format=png", output.c_str(), input.c_str(),
                 static_cast<const char*>(nullptr));
    if (status == -1) {
        return Conversion::no_converter;
    }
    return status == 0 ? Conversion::done : Conversion::failed;
}
