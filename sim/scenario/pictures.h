// A scenario's pictures: the frame on screen written as image files.
#pragma once

#include "game/screen.h"

#include <string>

// Writes the frame drawn last as dir/name.svg, and dir/name.png where an SVG
// converter is installed. False, and why in error, when the SVG could not be
// written, nor a PNG the converter ran for (a full disk, a size limit).
bool save_picture(const Screen& screen, const std::string& dir, const std::string& name,
                  std::string& error);
