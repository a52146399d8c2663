/*
 * Checks the JSON inputs the page sends and turns them into scenario commands. parse_live_input
 * fills a LiveInput from a request body, using the key, control, speed and event tables to decide
 * what is accepted. scenario_words then spells a key or event as the words of a scenario line;
 * scenario_line joins them as text and input_command reads them with the scenario grammar, so the
 * text and the command come from the same words. Both expect an input that parse_live_input
 * accepted. host_allowed and origin_allowed stand apart and compare a request's host and origin
 * with this machine's own names and port.
 */
#include "live/request.h"

#include "game/model_names.h"
#include "game/plugin_facts.h"
#include "live/input_tables.h"
#include "scenario/grammar.h"
#include "scenario/limits.h"
#include "scenario/words.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <vector>

namespace {

const KeyRow* find_key(const std::string& name) {
    for (const KeyRow& key : key_rows) {
        if (key.name == name) {
            return &key;
        }
    }
    return nullptr;
}

// A Control's value is its row's index in live_controls, and parse_live_input turns a row's index
// back into a Control. The enum and the table must keep the same order.
const ControlRow& control_row(Control control) {
    return live_controls[static_cast<std::size_t>(control)];
}

// The port must be written out and the name must match exactly: for port 8080, "localhost:8080"
// passes, while "localhost", "localhost:80" and "LOCALHOST:8080" do not.
bool loopback_authority(std::string_view authority, int port) {
    const std::string suffix = ":" + std::to_string(port);
    // The <= refuses a bare ":8080", which has no name, and keeps the subtraction below from
    // wrapping on a text shorter than the suffix.
    if (authority.size() <= suffix.size() ||
        authority.substr(authority.size() - suffix.size()) != suffix) {
        return false;
    }
    const std::string_view name = authority.substr(0, authority.size() - suffix.size());
    return name == "127.0.0.1" || name == "[::1]" || name == "localhost";
}

// A JSON 3.0 is a float and is refused even though its value is whole. out is written only on
// success.
bool whole_number(const nlohmann::json& value, int low, int high, int& out) {
    if (!value.is_number_integer()) {
        return false;
    }
    // Read wider than int, so 3000000000 is compared with the bounds as it is before the value is
    // narrowed.
    const auto number = value.get<long long>();
    if (number < low || number > high) {
        return false;
    }
    out = static_cast<int>(number);
    return true;
}

// Only the fields the kind of input takes.
bool only_fields(const nlohmann::json& json, std::initializer_list<const char*> fields,
                 std::string& error) {
    for (const auto& item : json.items()) {
        if (std::none_of(fields.begin(), fields.end(),
                         [&](const char* field) { return item.key() == field; })) {
            // The name comes from the request, so only its first 32 bytes go into the message.
            error = "unexpected field " + item.key().substr(0, 32);
            return false;
        }
    }
    return true;
}

// {"type": "break", "action": "add", "kind": "log", "text": "KP0010"} (no
// text: any menu), or "remove" with the break point's id as number.
bool parse_break_input(const nlohmann::json& json, LiveInput& input, std::string& error) {
    input.kind = LiveInput::Kind::break_point;
    const auto string_field = [&](const char* field) {
        return json.contains(field) && json[field].is_string();
    };
    const std::string action = string_field("action") ? json["action"].get<std::string>() : "";
    if (action == "add") {
        // only_fields may already have named the stray field, and the line below keeps that
        // message over the general one. This works only if error comes in empty: parse_live_input
        // resets the input but not the error.
        if (!only_fields(json, {"type", "action", "kind", "text"}, error) ||
            !string_field("kind") || (json.contains("text") && !string_field("text"))) {
            error = error.empty() ? "a break point to add has a kind and a text" : error;
            return false;
        }
        // A missing text is passed on as an empty one.
        return make_break_point(json["kind"].get<std::string>(), json.value("text", ""),
                                input.break_point, error);
    }
    if (action == "remove") {
        input.remove_break = true;
        if (!only_fields(json, {"type", "action", "number"}, error) || !json.contains("number") ||
            !whole_number(json["number"], 1, 1 << 30, input.number)) {
            error = error.empty() ? "a break point to remove is named by its number" : error;
            return false;
        }
        return true;
    }
    error = "a break point input adds or removes one";
    return false;
}

} // namespace

bool control_needs_game(Control control) { return control_row(control).needs_game; }

bool host_allowed(const std::string& host, int port) { return loopback_authority(host, port); }

bool origin_allowed(const std::string& origin, int port) {
    constexpr std::string_view scheme = "http://";
    return origin.empty() ||
           (origin.compare(0, scheme.size(), scheme) == 0 &&
            loopback_authority(std::string_view(origin).substr(scheme.size()), port));
}

// On false, error says why and input may be partly filled, so it should be used only after true.
// The type is read first, since it decides which other fields may appear.
bool parse_live_input(const std::string& body, LiveInput& input, std::string& error) {
    // Clears what an earlier input left, so fields this one does not set have their defaults.
    input = LiveInput{};
    // Tested before parsing, so an oversized body costs no parse.
    if (body.size() > max_input_bytes) {
        error = "input too long";
        return false;
    }
    // The last argument turns exceptions off: malformed text gives a discarded value, which is not
    // an object and is refused by the next test.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object() || !json.contains("type") || !json["type"].is_string()) {
        error = "expected a JSON object with a type";
        return false;
    }
    const auto only = [&](std::initializer_list<const char*> fields) {
        return only_fields(json, fields, error);
    };
    const std::string type = json["type"].get<std::string>();
    if (type == "key") {
        // Held (down: true, then false) or tapped for one menu input window (tap: true).
        const bool tap = json.contains("tap");
        // A tap's presence picks the allowed fields, so tap and down together are refused, as is
        // tap: false. Each contains comes before the matching [] because reading a missing key of
        // a const JSON object is undefined.
        if (!only({"type", "key", tap ? "tap" : "down"}) || !json.contains("key") ||
            !json["key"].is_string() ||
            (tap ? json["tap"] != true : !json.contains("down") || !json["down"].is_boolean())) {
            error = error.empty()
                        ? "a key input has a key name and down: true or false, or tap: true"
                        : error;
            return false;
        }
        input.kind = LiveInput::Kind::key;
        input.key = json["key"].get<std::string>();
        input.tap = tap;
        // A tap has no down field to read, so the test on tap must come first.
        input.down = !tap && json["down"].get<bool>();
        if (find_key(input.key) == nullptr) {
            error = "not one of the plugin's keys: " + input.key.substr(0, 16);
            return false;
        }
        return true;
    }
    if (type == "break") {
        return parse_break_input(json, input, error);
    }
    if (type != "event" && type != "control") {
        error = "unknown input type " + type.substr(0, 16);
        return false;
    }
    // One list of fields serves all events and controls. A known field that the chosen action does
    // not use, such as a width sent with a partner event, is accepted and ignored.
    if (!only({"type", "action", "number", "width", "height", "model"}) ||
        !json.contains("action") || !json["action"].is_string()) {
        error = error.empty() ? "an " + type + " input has an action" : error;
        return false;
    }
    const std::string action = json["action"].get<std::string>();
    if (type == "control") {
        input.kind = LiveInput::Kind::control;
        const auto row =
            std::find_if(live_controls.begin(), live_controls.end(),
                         [&](const ControlRow& control) { return control.name == action; });
        if (row == live_controls.end()) {
            error = "unknown control " + action.substr(0, 24);
            return false;
        }
        input.control = static_cast<Control>(row - live_controls.begin());
        if (input.control == Control::speed) {
            // Only a speed with a row in live_speeds is accepted; the number is matched, not
            // clamped to the nearest.
            const auto speed = std::find_if(
                std::begin(live_speeds), std::end(live_speeds), [&](const SpeedRow& row) {
                    return json.contains("number") && json["number"].is_number_integer() &&
                           json["number"] == row.speed;
                });
            if (speed == std::end(live_speeds)) {
                // "speed is 1, 4, 16 or 0 (as fast as possible)"
                error = "speed is ";
                for (const SpeedRow& row : live_speeds) {
                    // The rows are told apart by address: nothing before the first, " or " before
                    // the last, a comma before those between. row must therefore stay a reference
                    // into the array, not a copy.
                    error += &row == live_speeds                 ? ""
                             : &row == std::end(live_speeds) - 1 ? " or "
                                                                 : ", ";
                    error += std::to_string(row.speed);
                    error += row.speed == 0 ? " (" + std::string(row.label) + ")" : "";
                }
                return false;
            }
            input.number = speed->speed;
        }
        // Apart from speed and go-to, controls leave number at its default, even if the request
        // sent one.
        if (input.control == Control::go_to &&
            (!json.contains("number") ||
             !whole_number(json["number"], 0, std::numeric_limits<int>::max(), input.number))) {
            error = "go-to takes a frame number from 0";
            return false;
        }
        return true;
    }
    input.kind = LiveInput::Kind::event;
    input.action = action;
    const EventRow* row = find_live_event(input.action);
    if (row == nullptr) {
        error = "unknown event " + input.action.substr(0, 24);
        return false;
    }
    // Each case reads only the fields its argument needs and checks them here, so scenario_words
    // can write them out without testing them again.
    switch (row->argument) {
    case EventArgument::none:
        break;
    case EventArgument::partner:
        if (!json.contains("number") ||
            !whole_number(json["number"], 1, max_partner_number, input.number)) {
            error = "a partner number from 1 to " + std::to_string(max_partner_number);
            return false;
        }
        break;
    case EventArgument::model:
        // The name is stored while it is being tested, so a refused input still holds the unknown
        // name.
        if (!json.contains("model") || !json["model"].is_string() ||
            !model_known(input.model = json["model"].get<std::string>())) {
            error = "a model name the game knows (such as POLICE or s_m_y_cop_01)";
            return false;
        }
        break;
    case EventArgument::wanted:
        if (!json.contains("number") ||
            !whole_number(json["number"], 0, max_wanted_level, input.number)) {
            error = "a wanted level from 0 to " + std::to_string(max_wanted_level);
            return false;
        }
        break;
    case EventArgument::size:
        if (!json.contains("width") || !json.contains("height") ||
            !whole_number(json["width"], 1, max_screen_pixels, input.width) ||
            !whole_number(json["height"], 1, max_screen_pixels, input.height)) {
            // The bounds a scenario's screen command reads within, so that
            // every event recorded replays.
            error = "a screen size from 1x1 to " + std::to_string(max_screen_pixels) + "x" +
                    std::to_string(max_screen_pixels);
            return false;
        }
        break;
    }
    return true;
}

namespace {

// The words of the scenario line an input stands for.
std::vector<std::string> scenario_words(const LiveInput& input) {
    // The words stay separate until they are used: input_command makes one token of each, and
    // scenario_line puts single spaces between them.
    std::vector<std::string> words;
    switch (input.kind) {
    case LiveInput::Kind::key:
        words = {input.tap ? "press" : input.down ? "down" : "up", input.key};
        break;
    case LiveInput::Kind::event: {
        const EventRow* row = find_live_event(input.action);
        // Cuts the row's line at each space. For "a b", the first pass takes "a" and drops two
        // characters; the second finds no space, takes "b" and drops what is left, which ends the
        // loop. The two min calls keep the last word's cut inside the text. Two spaces in a row
        // would give an empty word.
        for (std::string_view rest = row->line; !rest.empty();) {
            const std::size_t space = std::min(rest.find(' '), rest.size());
            words.emplace_back(rest.substr(0, space));
            rest.remove_prefix(std::min(space + 1, rest.size()));
        }
        switch (row->argument) {
        case EventArgument::none:
            break;
        case EventArgument::partner:
        case EventArgument::wanted:
            words.push_back(std::to_string(input.number));
            break;
        case EventArgument::model:
            words.push_back(input.model);
            break;
        case EventArgument::size:
            words.push_back(std::to_string(input.width));
            words.push_back(std::to_string(input.height));
            break;
        }
        break;
    }
    // These have no scenario words, so scenario_line gives an empty string for them.
    case LiveInput::Kind::control:
    case LiveInput::Kind::break_point:
        break;
    }
    return words;
}

} // namespace

std::string scenario_line(const LiveInput& input) {
    std::string line;
    for (const std::string& word : scenario_words(input)) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

// Runs the words through the same reader a scenario's commands use, so a live input is held to the
// grammar's own rules as well as to the checks in parse_live_input.
bool input_command(const LiveInput& input, Command& command, std::string& error) {
    std::vector<Token> tokens;
    for (std::string& word : scenario_words(input)) {
        tokens.push_back(Token{std::move(word), false});
    }
    // Mid-run, as every input comes: `screen` there is a command, not a setting.
    Scenario running;
    running.commands.resize(1);
    try {
        if (!read_command(std::move(tokens), running, command)) {
            error = "not an input that plays";
            return false;
        }
    } catch (const LineError& failed) {
        // The grammar reports a bad line by throwing; here it becomes a false return with the
        // message, like the other failures.
        error = failed.message;
        return false;
    }
    // Keeps the line's text with the command, built from the input again because the words were
    // moved into the tokens.
    command.source = scenario_line(input);
    return true;
}

// An action without a row gives an empty view, so the caller needs no check of its own before
// asking.
std::string_view event_needs(const std::string& action) {
    const EventRow* row = find_live_event(action);
    return row == nullptr ? std::string_view() : row->needs;
}
