// The conditions expect and wait-until check: each one's row, and how the
// rest of its line is read.
#include "scenario/grammar.h"

#include "game/model_names.h"

namespace {

using Kind = Condition::Kind;

// The text argument of a condition is optional where a bare form makes sense.
void take_optional_text(Words& words, Condition& condition) {
    // has_text, not the text itself, records that one was given; the checks in conditions.cpp look
    // at it to tell the bare form from the one with a text.
    if (!words.done()) {
        condition.has_text = true;
        condition.text = words.take("a text").text;
    }
}

// The words "in quotes" are advice for the error message: this reader does not look at whether the
// token was quoted, so a single bare word is taken as well.
void read_log(Words& words, Condition& condition) {
    condition.kind = Kind::log;
    condition.has_text = true;
    condition.text = words.take("the log text in quotes").text;
}

// ROW can only follow a TITLE: the first word after menu is taken as the title whatever it is,
// even "on". An empty row later means that no row was asked for.
void read_menu(Words& words, Condition& condition) {
    condition.kind = Kind::menu;
    take_optional_text(words, condition);
    if (condition.has_text && words.take_choice("on")) {
        condition.row = words.take("the highlighted row's text").text;
    }
}

// The row's text goes into text and not into row, which only the menu condition uses; the check
// for this kind reads it from there.
void read_highlight(Words& words, Condition& condition) {
    condition.kind = Kind::highlight;
    condition.has_text = true;
    condition.text = words.take("the highlighted row's text").text;
}

// status, banner, notification: a screen line, with the text it reads if given.
void read_line(Words& words, Condition& condition) {
    // take_condition has just stepped past the condition's name, so it is the token before next.
    // In expect not banner "Hi", next is 3 and token 2 is banner. words.command would not do, as
    // it holds "expect".
    const std::string& name = words.tokens[words.next - 1].text;
    // Any other name falls through to notification, so a further row that shares this reader needs
    // a branch of its own.
    condition.kind = name == "status"   ? Kind::status
                     : name == "banner" ? Kind::banner
                                        : Kind::notification;
    take_optional_text(words, condition);
}

void read_text(Words& words, Condition& condition) {
    condition.kind = Kind::text;
    condition.has_text = true;
    condition.text = words.take("the text in quotes").text;
}

// The level must match exactly; "wanted 2" does not hold at three stars.
void read_wanted(Words& words, Condition& condition) {
    condition.kind = Kind::wanted;
    condition.number = take_number(words, "a wanted level", 0, 5);
}

void read_player(Words& words, Condition& condition) {
    if (words.take_choice("dead")) {
        condition.kind = Kind::player_dead;
    } else if (words.take_choice("alive")) {
        condition.kind = Kind::player_alive;
    } else {
        words.expected("dead or alive");
    }
}

// The name is required, so has_text is not set and the check compares the model without asking for
// it.
void read_player_model(Words& words, Condition& condition) {
    condition.kind = Kind::player_model;
    condition.text = take_model(words);
}

// Uses take_model and not take_optional_text, so a misspelt vehicle name is an error in the
// scenario instead of a condition that can never hold.
void read_player_vehicle(Words& words, Condition& condition) {
    condition.kind = Kind::player_vehicle;
    if (!words.done()) {
        condition.has_text = true;
        condition.text = take_model(words);
    }
}

// An exact count, not a minimum; 0 asks that no partner is left.
void read_partners(Words& words, Condition& condition) {
    condition.kind = Kind::partners;
    condition.number = take_number(words, "a number of partners", 0, 6);
}

// Three separate states, not two: a driver whose body has left the world is gone and no longer
// dead.
void read_subject(Words& words, Condition& condition) {
    if (words.take_choice("alive")) {
        condition.kind = Kind::subject_alive;
    } else if (words.take_choice("dead")) {
        condition.kind = Kind::subject_dead;
    } else if (words.take_choice("gone")) {
        condition.kind = Kind::subject_gone;
    } else {
        words.expected("alive, dead or gone");
    }
}

// A name must be listed once, since take_condition uses the first match. The order is that of the
// help and of the list in the "a condition: ..." error.
constexpr ConditionRow conditions[] = {
    {"log", "log TEXT", "the log holds TEXT after the previous log match", read_log},
    {"menu", "menu [TITLE [on ROW]]", "a menu is on screen (titled TITLE, ROW highlighted)",
     read_menu},
    {"highlight", "highlight ROW", "the menu on screen has ROW highlighted", read_highlight},
    {"status", "status [TEXT]", "the availability line is drawn (reading TEXT)", read_line},
    {"banner", "banner [TEXT]", "the banner is drawn (reading TEXT)", read_line},
    {"notification", "notification [TEXT]", "a notification is drawn (reading TEXT)", read_line},
    {"text", "text TEXT", "some text on screen reads TEXT", read_text},
    {"wanted", "wanted N", "the game shows N wanted stars (fake level if set)", read_wanted},
    {"player", "player dead|alive", "the player is dead, or alive", read_player},
    {"player-model", "player-model NAME", "the player's ped has model NAME", read_player_model},
    {"player-vehicle", "player-vehicle [NAME]", "the player sits in a vehicle (of model NAME)",
     read_player_vehicle},
    {"partners", "partners N", "N partners are alive and still the plugin's", read_partners},
    {"subject", "subject alive|dead|gone",
     "the callout's driver lives, is dead, or was never created or has left the world",
     read_subject},
};

} // namespace

std::span<const ConditionRow> condition_rows() { return conditions; }

// Reads one name and returns a copy of it. An unknown name is caught while the scenario is read,
// before any game time is spent.
std::string take_model(Words& words) {
    const char* expected = "a model name the game knows (such as POLICE or s_m_y_cop_01)";
    const Token& token = words.take(expected);
    if (!model_known(token.text)) {
        // Back to the rejected name, so that the error is about it and not about the next word.
        --words.next;
        words.expected(expected);
    }
    return token.text;
}

// Reads an optional "not", then the condition's name, then hands the rest to that row's reader.
// Each path that finds no row ends in expected(), which does not return; that is why no return
// follows it.
Condition take_condition(Words& words) {
    Condition condition;
    condition.negated = words.take_choice("not");
    // "a condition: log, menu, ... or subject"
    static const std::string expected = [] {
        // Built on the first call and kept, as the table never changes. Comparing addresses finds
        // the first and last rows, giving "log, menu, ... partners or subject".
        std::string names = "a condition: ";
        for (const ConditionRow& row : conditions) {
            const bool last = &row == &conditions[std::size(conditions) - 1];
            names += (&row == conditions ? "" : last ? " or " : ", ") + std::string(row.name);
        }
        return names;
    }();
    // A quoted word is text and never a condition's name, so expect "log" is refused.
    if (!words.done() && !words.tokens[words.next].quoted) {
        for (const ConditionRow& row : conditions) {
            if (words.tokens[words.next].text == row.name) {
                // Has to come before the reader is called, because read_line looks for its own
                // name one token back.
                ++words.next;
                row.read(words, condition);
                return condition;
            }
        }
    }
    words.expected(expected);
}
