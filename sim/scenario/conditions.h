// Checks a scenario condition against the game as it stands after the last
// frame: the frame just drawn, the log, the game model.
#pragma once

#include "scenario/run_watch.h"
#include "scenario/scenario.h"

#include <string>

// True if the condition holds. A log condition that holds moves the log
// cursor past the text it found, so the next one looks further on.
bool condition_holds(const Condition& condition, RunWatch& watch, const FrameDrawing& frame);

// What the game shows instead, for the message of a failed condition.
std::string condition_found(const Condition& condition, RunWatch& watch, const FrameDrawing& frame);
