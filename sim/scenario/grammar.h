// The scenario language's commands and the conditions they check, each
// written once: the word it begins with, its usage as --help and
// docs/scenarios.md show it, what it does in one line, and how the rest of
// its line is read. The parser reads by these tables; --help prints them.
#pragma once

#include "scenario/scenario.h"
#include "scenario/words.h"

#include <span>
#include <string>
#include <vector>

struct CommandRow {
    const char* name;
    const char* usage;
    const char* meaning;
    // Reads the rest of the line into command, or into the scenario for a
    // setting; true when the line is a command that plays.
    bool (*read)(Words& words, Scenario& scenario, Command& command);
};

struct ConditionRow {
    const char* name;
    const char* usage;
    const char* meaning;
    void (*read)(Words& words, Condition& condition);
};

// In the order --help lists them. A command with two forms has a row for
// each, with the same name and reader.
std::span<const CommandRow> command_rows();
std::span<const ConditionRow> condition_rows();

// One line's words as the command its first names, read by that command's
// row: into command, or into the scenario for a setting. True when it is a
// command that plays; a line that is no command, or not one of its forms,
// throws LineError saying why.
bool read_command(std::vector<Token> tokens, Scenario& scenario, Command& command);

// The rows as --help lists them: the usage, then the meaning from the 28th
// column (on a line of its own when the usage is longer), lines wrapped
// before the 80th.
std::string command_help();
std::string condition_help();

// A condition ("not" first for the opposite), as expect and wait-until take it.
Condition take_condition(Words& words);
// A model name the game knows.
std::string take_model(Words& words);
