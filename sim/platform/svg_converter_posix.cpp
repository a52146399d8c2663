#include "platform/svg_converter.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

Conversion convert_svg_to_png(const char* converter, const std::string& svg_path,
                              const std::string& png_path) {
    std::string output = "--output=" + png_path;
    char format[] = "--format=png";
    char* argv[] = {const_cast<char*>(converter), format, output.data(),
                    const_cast<char*>(svg_path.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, converter, nullptr, nullptr, argv, environ) != 0) {
        return Conversion::no_converter;
    }
    int status = 0;
    const bool done =
        waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return done ? Conversion::done : Conversion::failed;
}
