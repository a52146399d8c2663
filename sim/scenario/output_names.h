// What a run may name inside its output folder. Names come from
// scenario files and their file names, which are outside input: each must
// stay one plain file or folder name on Linux and on Windows alike.
#pragma once

#include <string>

// Empty when name can be one file or folder name inside the output folder;
// otherwise why not ("must start with a letter or a digit").
std::string output_name_problem(const std::string& name);
