// A run's folder under --out. The run that writes it makes it recognisable:
// a marker file naming the files a run writes there. Only such a folder is
// ever cleared, and only of the files its marker names; a run holds a lock
// on the marker while it uses the folder.
#pragma once

#include "platform/file_lock.h"
#include "scenario/scenario.h"

#include <filesystem>
#include <string>
#include <vector>

constexpr const char* run_marker_name = "varnel-run.txt";
// A marker names at most the run's own files and its pictures' (a few
// hundred short names): one larger is no run's, and is not read whole.
constexpr std::size_t marker_max_bytes = 256 << 10;
// The one file a --compare run writes into its folder.
constexpr const char* compare_report_name = "compare.html";

// The files a run of the scenario writes into its folder: its log, trace
// and timeline, and each picture's files.
std::vector<std::string> run_file_names(const Scenario& scenario);

// Empty when dir can hold a run: it does not exist yet, is empty, or a run
// made it and it holds only the files its marker names, with no run using
// it now. Otherwise why not, naming the folder. Only looks.
std::string run_folder_problem(const std::filesystem::path& dir);

// Makes dir ready for a run that writes files: takes the lock (held in lock
// until unlock_file or the end of the process), removes the files an earlier
// run wrote and names files in the marker. With keep_listed, an earlier
// run's file that is among files stays, for the run to replace whole. False,
// with why in error, when it cannot; then nothing was removed.
bool prepare_run_folder(const std::filesystem::path& dir, const std::vector<std::string>& files,
                        FileLock& lock, std::string& error, bool keep_listed = false);

// Checks --out and every scenario's folder in it before anything runs, with
// the messages the run would give; one line in errors per problem.
void check_out_folders(const std::string& out_dir, const std::vector<Scenario>& scenarios,
                       std::vector<std::string>& errors);
