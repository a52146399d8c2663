// The scenario commands: each one's row, and how the rest of its line is read.
#include "scenario/grammar.h"

#include "game/plugin_facts.h"
#include "scenario/limits.h"
#include "scenario/output_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace {

// A wait-until without "within" gives up after this long.
constexpr std::uint32_t default_wait_limit_ms = 30000;

// Reads what a command acts on. The two flags decide both which words are accepted and which ones
// the error lists, so the two must change together. With allow_player false and allow_vehicle
// true, as for delete and target, the message reads "subject, subject-vehicle or partner N", and
// the word player is refused. Only a partner carries a number; the other kinds are told by kind
// alone.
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

using Op = Command::Op;

// Returns false because the tick is a setting kept in scenario: nothing is put in the Command. The
// first tick must be known before anything is played, hence the refusal once a command is stored.
bool read_start_tick(Words& words, Scenario& scenario, Command&) {
    if (!scenario.commands.empty()) {
        line_error("start-tick: must come before the first command that plays the game");
    }
    const char* expected = "a tick (0 to 4294967295, decimal or 0x hex)";
    const Token& token = words.take(expected);
    std::uint64_t tick = 0;
    // The limit is the largest 32-bit value, so the cast below cannot lose digits. A quoted number
    // is refused without being parsed.
    if (token.quoted || !parse_unsigned(token.text, 0xFFFFFFFFu, tick)) {
        // take() has already moved past the word; stepping back makes the error speak of the
        // rejected word instead of the one after it.
        --words.next;
        words.expected(expected);
    }
    scenario.start_tick = static_cast<std::uint32_t>(tick);
    return false;
}

// The display's size, or what get_screen_resolution answers (the game
// always answers 1280x720; a canvas is for trying the layout). Before the
// first command it is a setting.
bool read_size(Words& words, Scenario& scenario, Command& command) {
    // The screen and canvas rows share this reader, and words.command, set by read_command before
    // the call, tells them apart.
    const bool canvas = words.command == "canvas";
    const std::string what = canvas ? "a canvas " : "a screen ";
    command.op = canvas ? Op::canvas_size : Op::screen_size;
    command.width = take_number(words, (what + "width in pixels").c_str(), 1, max_screen_pixels);
    command.height = take_number(words, (what + "height in pixels").c_str(), 1, max_screen_pixels);
    // Both numbers are read and range-checked by now, so a bad size fails the same way in either
    // role. Once a command is stored the size is a step of its own and true is returned; before
    // that it goes into the scenario's starting size and the Command is not to be kept.
    if (!scenario.commands.empty()) {
        return true;
    }
    (canvas ? scenario.canvas_w : scenario.screen_w) = command.width;
    (canvas ? scenario.canvas_h : scenario.screen_h) = command.height;
    return false;
}

// The word "for" is optional, so the answer of take_choice is dropped: "hold KEY 2s" and "hold KEY
// for 2s" give the same command.
bool read_hold(Words& words, Scenario&, Command& command) {
    command.op = Op::hold;
    command.key = take_key(words);
    words.take_choice("for");
    command.ms = take_duration(words);
    return true;
}

// One menu input window: the key is seen by exactly one sample.
bool read_press(Words& words, Scenario&, Command& command) {
    // Uses the same op as hold, with the plugin's own window as the duration, so a press needs no
    // handling of its own when the run is played.
    command.op = Op::hold;
    command.key = take_key(words);
    command.ms = menu_window_ms;
    return true;
}

// Unlike hold, this sets no duration: the key stays down until a separate up command names it.
bool read_down(Words& words, Scenario&, Command& command) {
    command.op = Op::key_down;
    command.key = take_key(words);
    return true;
}

bool read_up(Words& words, Scenario&, Command& command) {
    command.op = Op::key_up;
    command.key = take_key(words);
    return true;
}

bool read_wait(Words& words, Scenario&, Command& command) {
    command.op = Op::wait;
    command.ms = take_duration(words);
    return true;
}

// Takes the time limit off the end of the line first, then reads what is left as the condition.
// This order lets the condition readers with an optional text ask only whether words remain,
// without mistaking "within" for that text.
bool read_wait_until(Words& words, Scenario&, Command& command) {
    command.op = Op::wait_until;
    command.ms = default_wait_limit_ms;
    // An unquoted "within" always starts the time limit: one duration, last.
    std::vector<Token>& all = words.tokens;
    // Starts at 1 to pass over the command's own name. For wait-until text "Ready" within 5s the
    // match is at i = 3: limit gets the single token 5s, and the line is cut to its first three
    // tokens. A quoted "within" is ordinary text and is passed over.
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (!all[i].quoted && all[i].text == "within") {
            // The limit gets a reader of its own, with no command name among its tokens, so its
            // errors speak of "wait-until ... within" and its finish() deals with words after the
            // duration.
            Words limit;
            limit.command = words.command + " ... within";
            limit.tokens.assign(all.begin() + static_cast<std::ptrdiff_t>(i) + 1, all.end());
            command.ms = take_duration(limit);
            limit.finish();
            // Cuts off "within" and everything after it; otherwise take_condition, or the finish()
            // in read_command, would meet those words again.
            all.resize(i);
            break;
        }
    }
    command.condition = take_condition(words);
    return true;
}

// Sets no time limit, since the condition is checked once, as the game stands at that point.
bool read_expect(Words& words, Scenario&, Command& command) {
    command.op = Op::expect;
    command.condition = take_condition(words);
    return true;
}

bool read_kill(Words& words, Scenario&, Command& command) {
    command.op = Op::kill;
    command.entity = take_entity(words, true, true);
    return true;
}

// The player is the one entity that can be revived, yet the word must be written out, and it has
// to be consumed here or it would be left over for finish().
bool read_revive(Words& words, Scenario&, Command& command) {
    command.op = Op::revive;
    if (!words.take_choice("player")) {
        words.expected("player");
    }
    command.entity.kind = EntityRef::Kind::player;
    return true;
}

// The op is named remove, as delete is a C++ keyword. The player cannot be deleted, so the first
// flag is false.
bool read_delete(Words& words, Scenario&, Command& command) {
    command.op = Op::remove;
    command.entity = take_entity(words, false, true);
    return true;
}

// Takes one or more names after the state. The first is read outside the loop so that a line
// without a name is an error and not a command that changes nothing. take_model refuses names the
// game does not know, so names holds known models only.
bool read_model(Words& words, Scenario&, Command& command) {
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
    return true;
}

bool read_target(Words& words, Scenario&, Command& command) {
    command.op = Op::target;
    // "none" stands in place of the aiming mode and takes no entity, so it returns before the
    // entity is read.
    if (words.take_choice("none")) {
        command.entity.kind = EntityRef::Kind::none;
        return true;
    }
    // "locked" is only consumed and leaves free_aim as the Command had it; "free-aim" is the word
    // that sets it.
    if (words.take_choice("free-aim")) {
        command.free_aim = true;
    } else if (!words.take_choice("locked")) {
        words.expected("locked, free-aim or none");
    }
    command.entity = take_entity(words, false, true);
    return true;
}

bool read_give_wanted(Words& words, Scenario&, Command& command) {
    command.op = Op::give_wanted;
    command.number = take_number(words, "a wanted level", 0, max_wanted_level);
    return true;
}

// The name ends up in file names, so output_name_problem must accept it before it is stored.
bool read_picture(Words& words, Scenario& scenario, Command& command) {
    command.op = Op::picture;
    const Token& name = words.take("a picture name");
    const std::string problem = output_name_problem(name.text);
    if (!problem.empty()) {
        line_error("picture: expected a picture name, got '" + printable(name.text) +
                   "': " + problem);
    }
    // Counted while the line is read, so a scenario with too many pictures is refused before it
    // plays. The count goes up first and is then compared, so exactly max_pictures are allowed.
    if (++scenario.pictures > max_pictures) {
        line_error("picture: a scenario takes at most " + std::to_string(max_pictures) +
                   " pictures");
    }
    command.names.push_back(name.text);
    return true;
}

// press's meaning, naming the plugin's menu input window in milliseconds:
// written out at compile time, so the row stays a constant.
constexpr auto press_meaning = [] {
    constexpr std::string_view before = "hold a key for one menu input window (";
    constexpr std::string_view after = "ms)";
    // Room for both texts, the ten digits of the largest 32-bit number (4294967295) and a closing
    // zero. The array starts zeroed, so whatever the digits leave unused ends the string and
    // data() can serve as a C string.
    std::array<char, before.size() + 10 + after.size() + 1> text{};
    std::size_t at = 0;
    for (const char c : before) {
        text[at++] = c;
    }
    char digits[10] = {};
    std::size_t count = 0;
    // Digits come out lowest first and are copied in reverse below: 250 is stored as 0, 5, 2 and
    // written as 250. The count == 0 test gives a value of zero its one digit.
    for (std::uint32_t left = menu_window_ms; count == 0 || left != 0; left /= 10) {
        digits[count++] = static_cast<char>('0' + left % 10);
    }
    while (count > 0) {
        text[at++] = digits[--count];
    }
    for (const char c : after) {
        text[at++] = c;
    }
    return text;
}();

// The order here is the order of the help and of the names in the unknown-command error.
// read_command takes the first row with a matching name, so the second target row serves the help
// alone, and both must point to the same reader.
constexpr CommandRow commands[] = {
    {"start-tick", "start-tick N", "the clock's first tick (before any other command)",
     read_start_tick},
    {"screen", "screen W H",
     "the screen size (before the first command: from the start; later: from the next frame)",
     read_size},
    {"canvas", "canvas W H",
     "what get_screen_resolution answers, for trying the layout (the game always answers "
     "1280x720)",
     read_size},
    {"hold", "hold KEY [for] DURATION", "hold a key down, then release it", read_hold},
    {"press", "press KEY", press_meaning.data(), read_press},
    {"down", "down KEY", "hold a key until released", read_down},
    {"up", "up KEY", "release a key", read_up},
    {"wait", "wait DURATION", "let the game run", read_wait},
    {"wait-until", "wait-until CONDITION [within DURATION]",
     "run until the condition holds; fails the run when it has not held within the time "
     "(default 30s)",
     read_wait_until},
    {"expect", "expect CONDITION", "the condition holds now, or the scenario fails", read_expect},
    {"kill", "kill player|subject|subject-vehicle|partner N", "it dies", read_kill},
    {"revive", "revive player", "the player comes back to life", read_revive},
    {"delete", "delete subject|subject-vehicle|partner N", "it leaves the world without dying",
     read_delete},
    {"model", "model unavailable|available NAME...",
     "the game stops (or starts) having these models", read_model},
    {"target", "target locked|free-aim subject|subject-vehicle|partner N",
     "the player locks on to it, or aims at it freely", read_target},
    {"target", "target none", "the player targets nothing", read_target},
    {"give-wanted", "give-wanted N", "the player gets wanted level N", read_give_wanted},
    {"picture", "picture NAME", "the frame on screen as NAME.svg (and NAME.png)", read_picture},
};

// "  USAGE" and the meaning from the 28th column, wrapped before the 80th.
std::string usage_lines(const char* usage, const char* meaning) {
    constexpr std::size_t column = 27;
    constexpr std::size_t width = 79;
    std::string text;
    std::string line = std::string("  ") + usage;
    // At least two spaces must part the usage from its meaning. "hold KEY [for] DURATION" has 23
    // characters, 25 with the indent, and just fits; a longer usage gets a line of its own and the
    // meaning starts on the next.
    if (line.size() + 2 > column) {
        text += line + "\n";
        line.clear();
    }
    line.resize(column, ' ');
    bool line_empty = true;
    const std::string words = meaning;
    for (std::size_t at = 0; at < words.size();) {
        std::size_t end = words.find(' ', at);
        end = end == std::string::npos ? words.size() : end;
        const std::string word = words.substr(at, end - at);
        // A line may hold up to 79 characters. The line_empty test lets a word too long for the
        // column stand alone and run over, instead of adding blank lines before it.
        if (!line_empty && line.size() + 1 + word.size() > width) {
            text += line + "\n";
            line.assign(column, ' ');
            line_empty = true;
        }
        line += (line_empty ? "" : " ") + word;
        line_empty = false;
        // Steps over the space. After the last word this is one past the length, which ends the
        // loop; the unfinished line is added by the return.
        at = end + 1;
    }
    return text + line + "\n";
}

} // namespace

std::span<const CommandRow> command_rows() { return commands; }

// Reads one line: the first word picks the row, the row's reader takes its arguments, and finish()
// ends the line. True means command is to be played; false means the line was a setting already
// stored in scenario, and command should be ignored.
bool read_command(std::vector<Token> tokens, Scenario& scenario, Command& command) {
    Words words;
    words.tokens = std::move(tokens);
    if (words.done()) {
        line_error("expected a command");
    }
    const Token head = words.tokens[words.next++];
    // Must be set before the reader runs: read_size chooses its meaning by it, and read_wait_until
    // builds its error prefix from it.
    words.command = head.text;
    if (head.quoted) {
        line_error("expected a command, got \"" + printable(head.text) + "\"");
    }
    const auto row = std::find_if(std::begin(commands), std::end(commands),
                                  [&](const CommandRow& one) { return head.text == one.name; });
    // The lines after this block use row, so they rely on line_error not returning.
    if (row == std::end(commands)) {
        // Each name once: the rows of a command with two forms are neighbours.
        std::string names;
        std::string previous;
        for (const CommandRow& one : commands) {
            if (one.name != previous) {
                names += previous.empty() ? "" : ", ";
                names += previous = one.name;
            }
        }
        line_error("expected a command (" + names + "), got '" + printable(head.text) + "'");
    }
    const bool plays = row->read(words, scenario, command);
    // Done once here for all readers, so none of them has to check its own line for words left
    // over.
    words.finish();
    return plays;
}

std::string command_help() {
    std::string text;
    for (const CommandRow& row : commands) {
        text += usage_lines(row.usage, row.meaning);
    }
    return text;
}

std::string condition_help() {
    std::string text;
    for (const ConditionRow& row : condition_rows()) {
        text += usage_lines(row.usage, row.meaning);
    }
    return text;
}
