/*
 * Turns a scenario's text into a Scenario line by line, collecting messages rather than stopping
 * at the first malformed line. parse_scenario_file loads the text within a size bound and passes
 * it to parse_scenario_text, which splits lines into tokens and has read_command interpret them.
 * The errors list may arrive with messages in it, so parsing succeeds when it has added none of
 * its own.
 */
#include "scenario/parser.h"

#include "platform/input_file.h"
#include "scenario/grammar.h"
#include "scenario/limits.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

// Messages of one file beyond this many are counted, not shown.
constexpr std::size_t max_errors_shown = 20;

// One command line into the scenario.
void parse_line(std::vector<Token> tokens, Scenario& scenario, Command& command) {
    // A setting returns false: read_command has already stored it in the scenario, and it must
    // stay out of the list of commands to play.
    if (read_command(std::move(tokens), scenario, command)) {
        scenario.commands.push_back(command);
    }
}

} // namespace

bool parse_scenario_text(const std::string& text, const std::string& path, Scenario& scenario,
                         std::vector<std::string>& errors) {
    scenario = Scenario{};
    // Shown in every message and on the timeline: escaped, as the file's text is.
    scenario.path = shown_path(path);
    // Taken from the raw path, not the escaped one: runs/demo.txt gives demo. Whether it can name
    // a folder is not checked here.
    scenario.name = std::filesystem::path(path).stem().string();
    const std::string& where = scenario.path;
    // The cap on messages and the final result both count from here, so messages about other files
    // do not affect this one.
    const std::size_t errors_before = errors.size();
    // A byte-order mark, as some Windows editors write one, is no command.
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::istringstream lines(bom ? text.substr(3) : text);
    std::string line;
    int number = 0;
    std::size_t unshown = 0;
    while (std::getline(lines, line)) {
        // Blank and malformed lines count too, which keeps the numbers in messages equal to those
        // an editor shows.
        ++number;
        // getline removes just the newline, so a file with Windows line ends leaves a carriage
        // return on the line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        try {
            std::size_t end = 0;
            std::vector<Token> tokens = split_line(line, end);
            if (tokens.empty()) {
                continue;
            }
            Command command;
            command.line = number;
            const std::size_t first = line.find_first_not_of(" \t");
            // end is an offset into line, not a length, hence the subtraction: first 2 and end 9
            // give seven characters.
            command.source = line.substr(first, end - first);
            while (!command.source.empty() &&
                   std::isspace(static_cast<unsigned char>(command.source.back()))) {
                command.source.pop_back();
            }
            command.source = printable(command.source, 120);
            parse_line(std::move(tokens), scenario, command);
        } catch (const LineError& error) {
            // With 23 malformed lines, 20 get a message and three are counted for the summary
            // after the loop.
            if (errors.size() - errors_before < max_errors_shown) {
                errors.push_back(where + ":" + std::to_string(number) + ": " + error.message);
            } else {
                ++unshown;
            }
        }
    }
    if (unshown > 0) {
        errors.push_back(where + ": " + std::to_string(unshown) +
                         " more malformed lines, not shown");
    }
    scenario.lines = number;
    // Skipped when there are errors, since those already explain an empty command list. A file of
    // settings alone does end up here, with number above zero.
    if (errors.size() == errors_before && scenario.commands.empty()) {
        errors.push_back(where + ": " +
                         (number == 0 ? "the file is empty" : "the file holds no commands") +
                         ": a scenario needs at least one command that plays the game");
    }
    return errors.size() == errors_before;
}

bool read_scenario_file(const std::string& path, std::string& text,
                        std::vector<std::string>& errors) {
    const std::string where = printable(path, std::string::npos);
    // Read with a bound, and only a plain file: a pipe with no writer or a
    // device that never ends is refused without waiting on it.
    InputFile file = read_input_file(path, max_scenario_bytes);
    switch (file.result) {
    case InputRead::read:
        // The caller's text changes only on success; the other results add a message and leave it
        // as it was.
        text = std::move(file.text);
        return true;
    case InputRead::too_large:
        errors.push_back(where + ": larger than " + std::to_string(max_scenario_bytes >> 20) +
                         " MiB, the most a scenario file may hold");
        break;
    case InputRead::folder:
        errors.push_back(where + ": a folder, not a scenario file");
        break;
    case InputRead::not_plain:
        errors.push_back(where + ": " + file.kind + ", not a plain file; a scenario file is read " +
                         "only from a plain file");
        break;
    case InputRead::failed:
        errors.push_back(where + ": cannot read the file: " + file.reason);
        break;
    }
    return false;
}

bool parse_scenario_file(const std::string& path, Scenario& scenario,
                         std::vector<std::string>& errors) {
    // Needed besides the reset in parse_scenario_text, which is not called when reading fails: the
    // caller then gets an empty scenario, not an earlier one.
    scenario = Scenario{};
    std::string text;
    return read_scenario_file(path, text, errors) &&
           parse_scenario_text(text, path, scenario, errors);
}
