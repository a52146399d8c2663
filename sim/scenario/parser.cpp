#include "scenario/parser.h"

#include "game/model_names.h"
#include "game/world.h"
#include "scenario/key_names.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A wait-until without "within" gives up after this long.
constexpr std::uint32_t default_wait_limit_ms = 30000;
// Durations stay well inside the clock's signed 32-bit comparisons.
constexpr std::uint64_t max_duration_ms = 0x7FFFFFFF;

struct Token {
    std::string text;
    bool quoted = false;
};

// What the line should have held; becomes "path:line: message".
struct LineError {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw LineError{message}; }

// Splits a line into words and quoted texts; end is set to where the
// command ends (a comment or the end of the line).
std::vector<Token> split_line(const std::string& line, std::size_t& end) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    end = line.size();
    while (i < line.size()) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            end = i;
            break;
        } else if (c == '"') {
            Token token{{}, true};
            const std::size_t opened = i++;
            for (;;) {
                if (i >= line.size()) {
                    fail("expected a closing \" for the text that starts at column " +
                         std::to_string(opened + 1));
                }
                if (line[i] == '"') {
                    ++i;
                    break;
                }
                if (line[i] == '\\' && i + 1 < line.size()) {
                    ++i;
                    const char e = line[i];
                    if (e != '"' && e != '\\') {
                        fail(std::string(
                                 "expected \\\" or \\\\ after a backslash in a text, got \\") +
                             e);
                    }
                }
                token.text += line[i++];
            }
            tokens.push_back(std::move(token));
        } else {
            Token token;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
                   line[i] != '#') {
                token.text += line[i++];
            }
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

// The tokens of one line, read from the left.
struct Words {
    std::vector<Token> tokens;
    std::size_t next = 0;
    std::string command;

    bool done() const { return next >= tokens.size(); }
    bool peek_word(const char* word) const {
        return !done() && !tokens[next].quoted && tokens[next].text == word;
    }
    std::string got() const {
        return done() ? std::string("the end of the line") : "'" + tokens[next].text + "'";
    }
    [[noreturn]] void expected(const std::string& what) const {
        fail(command + ": expected " + what + ", got " + got());
    }
    const Token& take(const std::string& what) {
        if (done()) {
            expected(what);
        }
        return tokens[next++];
    }
    void finish() const {
        if (!done()) {
            fail(command + ": expected nothing more on the line, got " + got());
        }
    }
};

std::uint64_t parse_unsigned(const std::string& text, std::uint64_t limit, bool& ok) {
    ok = false;
    if (text.empty()) {
        return 0;
    }
    int base = 10;
    std::size_t i = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        }
        if (digit < 0) {
            return 0;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > limit) {
            return 0;
        }
    }
    ok = true;
    return value;
}

int take_number(Words& words, const char* what, int low, int high) {
    const std::string expected = std::string(what) + " (a whole number from " +
                                 std::to_string(low) + " to " + std::to_string(high) + ")";
    const Token& token = words.take(expected);
    bool ok = false;
    const std::uint64_t value = parse_unsigned(token.text, static_cast<std::uint64_t>(high), ok);
    if (!ok || token.quoted || static_cast<std::int64_t>(value) < low) {
        --words.next;
        words.expected(expected);
    }
    return static_cast<int>(value);
}

// "500ms", "2s", "1.5s", "1m30s": whole milliseconds of game time.
bool parse_duration(const std::string& text, std::uint32_t& ms) {
    std::size_t i = 0;
    double total = 0.0;
    if (text.empty()) {
        return false;
    }
    while (i < text.size()) {
        const std::size_t start = i;
        while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) != 0)) {
            ++i;
        }
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) != 0)) {
                ++i;
            }
        }
        if (i == start || (i - start == 1 && text[start] == '.')) {
            return false;
        }
        const double amount = std::stod(text.substr(start, i - start));
        double unit = 0.0;
        if (text.compare(i, 2, "ms") == 0) {
            unit = 1.0;
            i += 2;
        } else if (i < text.size() && text[i] == 's') {
            unit = 1000.0;
            i += 1;
        } else if (i < text.size() && text[i] == 'm') {
            unit = 60000.0;
            i += 1;
        } else {
            return false;
        }
        total += amount * unit;
        if (total > static_cast<double>(max_duration_ms)) {
            return false;
        }
    }
    ms = static_cast<std::uint32_t>(total + 0.5);
    return true;
}

std::uint32_t take_duration(Words& words) {
    const char* expected = "a duration such as 500ms, 2s, 1.5s or 1m30s";
    const Token& token = words.take(expected);
    std::uint32_t ms = 0;
    if (token.quoted || !parse_duration(token.text, ms)) {
        --words.next;
        words.expected(expected);
    }
    return ms;
}

int take_key(Words& words) {
    const std::string expected = std::string("a key: ") + key_name_list();
    const Token& token = words.take(expected);
    const int code = key_code(token.text);
    if (code < 0 || token.quoted) {
        --words.next;
        words.expected(expected);
    }
    return code;
}

std::string take_text(Words& words, const char* what) { return words.take(what).text; }

// True and consumed if the next word is one of the choices.
bool take_choice(Words& words, const char* word) {
    if (words.peek_word(word)) {
        ++words.next;
        return true;
    }
    return false;
}

EntityRef take_entity(Words& words, bool allow_player, bool allow_vehicle) {
    std::string expected = allow_player ? "player, subject" : "subject";
    if (allow_vehicle) {
        expected += ", subject-vehicle";
    }
    expected += " or partner N";
    EntityRef ref;
    if (allow_player && take_choice(words, "player")) {
        ref.kind = EntityRef::Kind::player;
    } else if (take_choice(words, "subject")) {
        ref.kind = EntityRef::Kind::subject;
    } else if (allow_vehicle && take_choice(words, "subject-vehicle")) {
        ref.kind = EntityRef::Kind::subject_vehicle;
    } else if (take_choice(words, "partner")) {
        ref.kind = EntityRef::Kind::partner;
        ref.number = take_number(words, "a partner number", 1, 6);
    } else {
        words.expected(expected);
    }
    return ref;
}

bool model_known(const std::string& name) {
    const std::uint32_t hash = joaat(name.c_str());
    for (const char* known : game_model_names()) {
        if (joaat(known) == hash) {
            return true;
        }
    }
    return false;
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
    condition.negated = take_choice(words, "not");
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
        condition.text = take_text(words, "the log text in quotes");
    } else if (word == "menu") {
        condition.kind = Kind::menu;
        take_optional_text(words, condition);
        if (condition.has_text && take_choice(words, "on")) {
            condition.row = take_text(words, "the highlighted row's text");
        }
    } else if (word == "highlight") {
        condition.kind = Kind::highlight;
        condition.has_text = true;
        condition.text = take_text(words, "the highlighted row's text");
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
        condition.text = take_text(words, "the text in quotes");
    } else if (word == "wanted") {
        condition.kind = Kind::wanted;
        condition.number = take_number(words, "a wanted level", 0, 5);
    } else if (word == "player") {
        if (take_choice(words, "dead")) {
            condition.kind = Kind::player_dead;
        } else if (take_choice(words, "alive")) {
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
        if (take_choice(words, "alive")) {
            condition.kind = Kind::subject_alive;
        } else if (take_choice(words, "dead")) {
            condition.kind = Kind::subject_dead;
        } else if (take_choice(words, "gone")) {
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

bool picture_name_ok(const std::string& name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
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
        fail("expected a command, got \"" + op + "\"");
    } else if (op == "start-tick") {
        if (!before_start) {
            fail("start-tick: must come before the first command that plays the game");
        }
        const char* expected = "a tick (0 to 4294967295, decimal or 0x hex)";
        const Token& token = words.take(expected);
        bool ok = false;
        const std::uint64_t tick = parse_unsigned(token.text, 0xFFFFFFFFu, ok);
        if (!ok) {
            --words.next;
            words.expected(expected);
        }
        scenario.start_tick = static_cast<std::uint32_t>(tick);
        words.finish();
        return;
    } else if (op == "screen") {
        command.op = Op::screen_size;
        command.width = take_number(words, "a screen width in pixels", 1, 16384);
        command.height = take_number(words, "a screen height in pixels", 1, 16384);
        if (before_start) {
            scenario.screen_w = command.width;
            scenario.screen_h = command.height;
            words.finish();
            return;
        }
    } else if (op == "hold") {
        command.op = Op::hold;
        command.key = take_key(words);
        take_choice(words, "for");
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
        std::vector<Token>& all = words.tokens;
        if (all.size() >= 3 && !all[all.size() - 2].quoted &&
            all[all.size() - 2].text == "within") {
            Words limit;
            limit.command = op;
            limit.tokens.assign(all.end() - 1, all.end());
            command.ms = take_duration(limit);
            all.resize(all.size() - 2);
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
        if (!take_choice(words, "player")) {
            words.expected("player");
        }
        command.entity.kind = EntityRef::Kind::player;
    } else if (op == "delete") {
        command.op = Op::remove;
        command.entity = take_entity(words, false, true);
    } else if (op == "model") {
        command.op = Op::models;
        if (take_choice(words, "unavailable")) {
            command.available = false;
        } else if (take_choice(words, "available")) {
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
        if (take_choice(words, "none")) {
            command.entity.kind = EntityRef::Kind::none;
        } else {
            if (take_choice(words, "free-aim")) {
                command.free_aim = true;
            } else if (!take_choice(words, "locked")) {
                words.expected("locked, free-aim or none");
            }
            command.entity = take_entity(words, false, true);
        }
    } else if (op == "give-wanted") {
        command.op = Op::give_wanted;
        command.number = take_number(words, "a wanted level", 0, 5);
    } else if (op == "picture") {
        command.op = Op::picture;
        const Token& name = words.take("a picture name (letters, digits, - and _)");
        if (!picture_name_ok(name.text)) {
            --words.next;
            words.expected("a picture name (letters, digits, - and _)");
        }
        command.names.push_back(name.text);
    } else {
        fail("expected a command (hold, press, down, up, wait, wait-until, expect, kill, "
             "revive, delete, model, target, screen, give-wanted, picture, start-tick), got '" +
             op + "'");
    }
    words.finish();
    scenario.commands.push_back(command);
}

} // namespace

bool parse_scenario_text(const std::string& text, const std::string& path, Scenario& scenario,
                         std::vector<std::string>& errors) {
    scenario = Scenario{};
    scenario.path = path;
    scenario.name = std::filesystem::path(path).stem().string();
    const std::size_t errors_before = errors.size();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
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
            parse_line(std::move(tokens), scenario, command);
        } catch (const LineError& error) {
            errors.push_back(path + ":" + std::to_string(number) + ": " + error.message);
        }
    }
    return errors.size() == errors_before;
}

bool parse_scenario_file(const std::string& path, Scenario& scenario,
                         std::vector<std::string>& errors) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        errors.push_back(path + ": cannot read the file");
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parse_scenario_text(text.str(), path, scenario, errors);
}
