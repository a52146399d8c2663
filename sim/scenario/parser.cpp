#include "scenario/parser.h"

#include "game/model_names.h"
#include "platform/input_file.h"
#include "scenario/key_names.h"
#include "scenario/output_names.h"
#include "scenario/words.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

// A wait-until without "within" gives up after this long.
constexpr std::uint32_t default_wait_limit_ms = 30000;
// Partner numbers go on counting from shift to shift; far more than a run makes.
constexpr int max_partner_number = 9999;
// Every picture is a file or two and a converter run: a bound on what one
// run can write and on how long it takes.
constexpr std::size_t max_pictures = 100;
// Scenario files are written by hand (the demo's is 3 KB); anything larger
// is not one, and would only cost memory.
constexpr std::size_t max_file_bytes = 1u << 20;
// Messages of one file beyond this many are counted, not shown.
constexpr std::size_t max_errors_shown = 20;

EntityRef take_entity(Words& words, bool allow_player, bool allow_vehicle) {
    std::string expected = allow_player ? "player, subject" : "subject";
    if (allow_vehicle) {
        expected += ", subject-vehicle";
    }
    expected += " or partner N";
    EntityRef ref;
    if (allow_player && words.take_choice("player")) {
        ref.kind = EntityRef::Kind::player;
    } else if (words.take_choice("subject")) {
        ref.kind = EntityRef::Kind::subject;
    } else if (allow_vehicle && words.take_choice("subject-vehicle")) {
        ref.kind = EntityRef::Kind::subject_vehicle;
    } else if (words.take_choice("partner")) {
        ref.kind = EntityRef::Kind::partner;
        // Counted over the whole run, so every shift's partners can be named.
        ref.number = take_number(words, "a partner number", 1, max_partner_number);
    } else {
        words.expected(expected);
    }
    return ref;
}

std::string take_model(Words& words) {
    const char* expected = "a model name the game knows (such as POLICE or s_m_y_cop_01)";
    const Token& token = words.take(expected);
    if (!model_known(token.text)) {
        --words.next;
        words.expected(expected);
    }
    return token.text;
}

// The text argument of a condition is optional where a bare form makes sense.
void take_optional_text(Words& words, Condition& condition) {
    if (!words.done()) {
        condition.has_text = true;
        condition.text = words.take("a text").text;
    }
}

Condition take_condition(Words& words) {
    Condition condition;
    condition.negated = words.take_choice("not");
    using Kind = Condition::Kind;
    const char* expected = "a condition: log, menu, highlight, status, banner, notification, "
                           "text, wanted, player, player-model, player-vehicle, partners or "
                           "subject";
    if (words.done() || words.tokens[words.next].quoted) {
        words.expected(expected);
    }
    const std::string word = words.tokens[words.next++].text;
    if (word == "log") {
        condition.kind = Kind::log;
        condition.has_text = true;
        condition.text = words.take("the log text in quotes").text;
    } else if (word == "menu") {
        condition.kind = Kind::menu;
        take_optional_text(words, condition);
        if (condition.has_text && words.take_choice("on")) {
            condition.row = words.take("the highlighted row's text").text;
        }
    } else if (word == "highlight") {
        condition.kind = Kind::highlight;
        condition.has_text = true;
        condition.text = words.take("the highlighted row's text").text;
    } else if (word == "status") {
        condition.kind = Kind::status;
        take_optional_text(words, condition);
    } else if (word == "banner") {
        condition.kind = Kind::banner;
        take_optional_text(words, condition);
    } else if (word == "notification") {
        condition.kind = Kind::notification;
        take_optional_text(words, condition);
    } else if (word == "text") {
        condition.kind = Kind::text;
        condition.has_text = true;
        condition.text = words.take("the text in quotes").text;
    } else if (word == "wanted") {
        condition.kind = Kind::wanted;
        condition.number = take_number(words, "a wanted level", 0, 5);
    } else if (word == "player") {
        if (words.take_choice("dead")) {
            condition.kind = Kind::player_dead;
        } else if (words.take_choice("alive")) {
            condition.kind = Kind::player_alive;
        } else {
            words.expected("dead or alive");
        }
    } else if (word == "player-model") {
        condition.kind = Kind::player_model;
        condition.text = take_model(words);
    } else if (word == "player-vehicle") {
        condition.kind = Kind::player_vehicle;
        if (!words.done()) {
            condition.has_text = true;
            condition.text = take_model(words);
        }
    } else if (word == "partners") {
        condition.kind = Kind::partners;
        condition.number = take_number(words, "a number of partners", 0, 6);
    } else if (word == "subject") {
        if (words.take_choice("alive")) {
            condition.kind = Kind::subject_alive;
        } else if (words.take_choice("dead")) {
            condition.kind = Kind::subject_dead;
        } else if (words.take_choice("gone")) {
            condition.kind = Kind::subject_gone;
        } else {
            words.expected("alive, dead or gone");
        }
    } else {
        --words.next;
        words.expected(expected);
    }
    return condition;
}

// One command line into the scenario.
void parse_line(std::vector<Token> tokens, Scenario& scenario, Command& command) {
    Words words;
    words.tokens = std::move(tokens);
    const Token& head = words.tokens[words.next++];
    words.command = head.text;
    const std::string& op = head.text;
    using Op = Command::Op;
    const bool before_start = scenario.commands.empty();

    if (head.quoted) {
        line_error("expected a command, got \"" + printable(op) + "\"");
    } else if (op == "start-tick") {
        if (!before_start) {
            line_error("start-tick: must come before the first command that plays the game");
        }
        const char* expected = "a tick (0 to 4294967295, decimal or 0x hex)";
        const Token& token = words.take(expected);
        std::uint64_t tick = 0;
        if (token.quoted || !parse_unsigned(token.text, 0xFFFFFFFFu, tick)) {
            --words.next;
            words.expected(expected);
        }
        scenario.start_tick = static_cast<std::uint32_t>(tick);
        words.finish();
        return;
    } else if (op == "screen" || op == "canvas") {
        // The display's size, or what get_screen_resolution answers (the
        // game always answers 1280x720; a canvas is for trying the layout).
        const bool canvas = op == "canvas";
        const std::string what = canvas ? "a canvas " : "a screen ";
        command.op = canvas ? Op::canvas_size : Op::screen_size;
        command.width = take_number(words, (what + "width in pixels").c_str(), 1, 16384);
        command.height = take_number(words, (what + "height in pixels").c_str(), 1, 16384);
        if (before_start) {
            (canvas ? scenario.canvas_w : scenario.screen_w) = command.width;
            (canvas ? scenario.canvas_h : scenario.screen_h) = command.height;
            words.finish();
            return;
        }
    } else if (op == "hold") {
        command.op = Op::hold;
        command.key = take_key(words);
        words.take_choice("for");
        command.ms = take_duration(words);
    } else if (op == "press") {
        // One menu input window: the key is seen by exactly one sample.
        command.op = Op::hold;
        command.key = take_key(words);
        command.ms = 150;
    } else if (op == "down") {
        command.op = Op::key_down;
        command.key = take_key(words);
    } else if (op == "up") {
        command.op = Op::key_up;
        command.key = take_key(words);
    } else if (op == "wait") {
        command.op = Op::wait;
        command.ms = take_duration(words);
    } else if (op == "wait-until") {
        command.op = Op::wait_until;
        command.ms = default_wait_limit_ms;
        // An unquoted "within" always starts the time limit: one duration, last.
        std::vector<Token>& all = words.tokens;
        for (std::size_t i = 1; i < all.size(); ++i) {
            if (!all[i].quoted && all[i].text == "within") {
                Words limit;
                limit.command = op + " ... within";
                limit.tokens.assign(all.begin() + static_cast<std::ptrdiff_t>(i) + 1, all.end());
                command.ms = take_duration(limit);
                limit.finish();
                all.resize(i);
                break;
            }
        }
        command.condition = take_condition(words);
    } else if (op == "expect") {
        command.op = Op::expect;
        command.condition = take_condition(words);
    } else if (op == "kill") {
        command.op = Op::kill;
        command.entity = take_entity(words, true, true);
    } else if (op == "revive") {
        command.op = Op::revive;
        if (!words.take_choice("player")) {
            words.expected("player");
        }
        command.entity.kind = EntityRef::Kind::player;
    } else if (op == "delete") {
        command.op = Op::remove;
        command.entity = take_entity(words, false, true);
    } else if (op == "model") {
        command.op = Op::models;
        if (words.take_choice("unavailable")) {
            command.available = false;
        } else if (words.take_choice("available")) {
            command.available = true;
        } else {
            words.expected("available or unavailable");
        }
        command.names.push_back(take_model(words));
        while (!words.done()) {
            command.names.push_back(take_model(words));
        }
    } else if (op == "target") {
        command.op = Op::target;
        if (words.take_choice("none")) {
            command.entity.kind = EntityRef::Kind::none;
        } else {
            if (words.take_choice("free-aim")) {
                command.free_aim = true;
            } else if (!words.take_choice("locked")) {
                words.expected("locked, free-aim or none");
            }
            command.entity = take_entity(words, false, true);
        }
    } else if (op == "give-wanted") {
        command.op = Op::give_wanted;
        command.number = take_number(words, "a wanted level", 0, 5);
    } else if (op == "picture") {
        command.op = Op::picture;
        const Token& name = words.take("a picture name");
        const std::string problem = output_name_problem(name.text);
        if (!problem.empty()) {
            line_error("picture: expected a picture name, got '" + printable(name.text) +
                       "': " + problem);
        }
        if (++scenario.pictures > max_pictures) {
            line_error("picture: a scenario takes at most " + std::to_string(max_pictures) +
                       " pictures");
        }
        command.names.push_back(name.text);
    } else {
        line_error(
            "expected a command (hold, press, down, up, wait, wait-until, expect, kill, "
            "revive, delete, model, target, screen, canvas, give-wanted, picture, start-tick), "
            "got '" +
            printable(op) + "'");
    }
    words.finish();
    scenario.commands.push_back(command);
}

} // namespace

bool parse_scenario_text(const std::string& text, const std::string& path, Scenario& scenario,
                         std::vector<std::string>& errors) {
    scenario = Scenario{};
    // Shown in every message and on the timeline: escaped, as the file's text is.
    scenario.path = shown_path(path);
    scenario.name = std::filesystem::path(path).stem().string();
    const std::string& where = scenario.path;
    const std::size_t errors_before = errors.size();
    // A byte-order mark, as some Windows editors write one, is no command.
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::istringstream lines(bom ? text.substr(3) : text);
    std::string line;
    int number = 0;
    std::size_t unshown = 0;
    while (std::getline(lines, line)) {
        ++number;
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
            command.source = line.substr(first, end - first);
            while (!command.source.empty() &&
                   std::isspace(static_cast<unsigned char>(command.source.back()))) {
                command.source.pop_back();
            }
            command.source = printable(command.source, 120);
            parse_line(std::move(tokens), scenario, command);
        } catch (const LineError& error) {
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
    InputFile file = read_input_file(path, max_file_bytes);
    switch (file.result) {
    case InputRead::read:
        text = std::move(file.text);
        return true;
    case InputRead::too_large:
        errors.push_back(where + ": larger than " + std::to_string(max_file_bytes >> 20) +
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
    scenario = Scenario{};
    std::string text;
    return read_scenario_file(path, text, errors) &&
           parse_scenario_text(text, path, scenario, errors);
}
