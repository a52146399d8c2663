// What a run may name and reuse inside its output folder. Names come from
// scenario files and their file names, which are outside input: each must
// stay one plain file or folder name on Linux and on Windows alike.
#pragma once

#include <filesystem>
#include <string>

// Empty when name can be one file or folder name inside the output folder;
// otherwise why not ("must start with a letter or a digit").
std::string output_name_problem(const std::string& name);

// Empty when dir can hold a run: it does not exist yet, or it holds only
// files an earlier run wrote (KORVAN.log, trace.txt, timeline.txt, pictures).
// Otherwise why not: a folder is never cleared of files a run did not write.
std::string run_folder_problem(const std::filesystem::path& dir);

// Makes dir an empty folder for a run, removing an earlier run's files;
// false, with why in error, when it could not.
bool prepare_run_folder(const std::filesystem::path& dir, std::string& error);
