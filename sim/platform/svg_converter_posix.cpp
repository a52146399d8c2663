/*
 * Creates the PNG, starts the converter with its standard output on that file, waits for it, and
 * removes the PNG unless the child exited with 0 and the file closed without error.
 */
#include "platform/svg_converter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

Conversion convert_svg_to_png(const char* converter, const std::string& svg_path,
                              const std::string& png_path) {
    // Made here, never through a link: a converter given the name opens
    // whatever stands there, a link to a file of the user's included.
    const int out =
        open(png_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        return Conversion::failed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not carry close-on-exec, so the child keeps it.
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    char format[] = "--format=png";
    char* argv[] = {const_cast<char*>(converter), format, const_cast<char*>(svg_path.c_str()),
                    nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, converter, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    bool done = spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0;
    // close stands first so that it runs even after a failure; an error it reports also fails the
    // conversion.
    done = close(out) == 0 && done;
    if (!done) {
        // O_EXCL refused any existing file, so what is removed was made by this call.
        unlink(png_path.c_str());
    }
    return spawned != 0 ? Conversion::no_converter : done ? Conversion::done : Conversion::failed;
}
