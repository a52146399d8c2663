// Reads scenario files. Every line is checked before anything runs: a
// malformed line is reported with its file, its line number and what was
// expected there.
#pragma once

#include "scenario/scenario.h"

#include <string>
#include <vector>

// Parses text as the contents of the file at path. Returns false and adds one
// message per malformed line ("path:line: what was expected") to errors.
bool parse_scenario_text(const std::string& text, const std::string& path, Scenario& scenario,
                         std::vector<std::string>& errors);

// Reads a scenario file's text: only a plain file of at most 1 MiB (a pipe,
// a device or a socket is refused without waiting on it). False, with one
// message in errors, when it cannot.
bool read_scenario_file(const std::string& path, std::string& text,
                        std::vector<std::string>& errors);

// Reads and parses the file; an unreadable file is one error.
bool parse_scenario_file(const std::string& path, Scenario& scenario,
                         std::vector<std::string>& errors);
