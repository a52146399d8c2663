// A scenario's pictures: the frame on screen written as image files.
#pragma once

#include "game/screen.h"

#include <string>

// Writes the screen's newest finished frame as dir/name.svg (and name.png
// where a converter is installed). written names the files; false and error
// when they could not be written.
bool save_picture(const Screen& screen, const std::string& dir, const std::string& name,
                  std::string& written, std::string& error);
