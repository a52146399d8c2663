// libFuzzer target: one request body per input, read as the live server
// reads what the page posts (keys, events, controls such as travel's go-to
// and back, break points). An input it takes must mean one thing: a key or
// an event stands for one scenario line the scenario parser takes as it is,
// a control or a break point for none, and a break point reads back as
// itself from its name. Any other outcome aborts so libFuzzer keeps it.
#include "live/break_points.h"
#include "live/request.h"
#include "scenario/parser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void violation(const std::string& body, const std::string& what) {
    std::fprintf(stderr, "live request: %s\nbody: %s\n", what.c_str(), body.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > max_input_bytes) {
        return -1; // the server refuses it before reading it
    }
    const std::string body(reinterpret_cast<const char*>(data), size);
    LiveInput input;
    std::string error;
    if (!parse_live_input(body, input, error)) {
        if (error.empty()) {
            violation(body, "refused without a reason");
        }
        return 0;
    }
    const std::string line = scenario_line(input);
    const bool plays = input.kind == LiveInput::Kind::key || input.kind == LiveInput::Kind::event;
    if (plays != !line.empty()) {
        violation(body, "scenario line \"" + line + "\" for this kind of input");
    }
    if (line.find_first_of("\r\n") != std::string::npos) {
        violation(body, "scenario line of more than one line");
    }
    if (plays) {
        Scenario scenario;
        std::vector<std::string> errors;
        // A scenario needs a command that plays the game: a wait after it.
        if (!parse_scenario_text(line + "\nwait 1s\n", "live.scn", scenario, errors)) {
            violation(body, "the scenario parser refuses \"" + line +
                                "\": " + (errors.empty() ? std::string() : errors.front()));
        }
    }
    if (input.kind == LiveInput::Kind::break_point && !input.remove_break) {
        const std::string name = break_point_name(input.break_point);
        BreakPoint again;
        if (!parse_break_point(name, again, error) || break_point_name(again) != name) {
            violation(body, "break point \"" + name + "\" does not read back: " + error);
        }
    }
    return 0;
}
