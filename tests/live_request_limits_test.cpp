// Every number the live page may send is read within a bound: at the bound
// it is taken, one past it and at the largest integers JSON holds it is
// refused with the reason the page shows. Each body is also a seed of the
// request fuzzer (fuzz/corpus-request), so a fuzz run starts at the edges.
#include "live/break_points.h"
#include "live/request.h"
#include "scenario/limits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// One string carries both expectations: whether the body is taken, and the exact reason when it is
// not.
struct Case {
    std::string body;
    std::string refusal; // empty: taken
};

std::string number(long long value) { return std::to_string(value); }

// The value is pasted in as bare JSON text, not as a C++ number, so a case can carry a number too
// large for any integer type. For "speed" and "17" the body ends in "number":17}.
std::string control(const std::string& action, const std::string& value) {
    return R"({"type":"control","action":")" + action + R"(","number":)" + value + "}";
}

// The fields are a ready-made JSON fragment without a leading comma. They must not be empty, or
// the body would end in a stray comma and fail as malformed JSON.
std::string event(const std::string& action, const std::string& fields) {
    return R"({"type":"event","action":")" + action + "\"," + fields + "}";
}

std::string screen(const std::string& width, const std::string& height) {
    return event("screen", R"("width":)" + width + R"(,"height":)" + height);
}

std::string remove_break(const std::string& value) {
    return R"({"type":"break","action":"remove","number":)" + value + "}";
}

// The length counts the bytes of the text, not of the body. The letter K needs no escaping in
// JSON, so the text is exactly as long once it is read.
std::string log_break(std::size_t length) {
    return R"({"type":"break","action":"add","kind":"log","text":")" + std::string(length, 'K') +
           "\"}";
}

// A key input padded with blanks to the given size.
std::string key_of_size(std::size_t size) {
    std::string body = R"({"type":"key","key":"F8","down":true})";
    // JSON allows blanks after the value, so the padding changes the size and nothing else. The
    // size must not be below the length of the unpadded body: the subtraction is unsigned and
    // would wrap to a huge count.
    return body + std::string(size - body.size(), ' ');
}

const std::string largest = number(std::numeric_limits<long long>::max());
const std::string smallest = number(std::numeric_limits<long long>::min());
// This is 18446744073709551615, which a reader that converts to a signed 64-bit number would take
// for -1.
const std::string largest_unsigned = std::to_string(std::numeric_limits<unsigned long long>::max());
const std::string past_unsigned = "18446744073709551616"; // read as a float

// Both tests below walk this list, so a case added here also needs a seed file holding the same
// bytes, unless its body is longer than max_input_bytes. Changing a limit changes the bodies built
// from it, and their seeds with them.
std::vector<Case> limit_cases() {
    // The reasons are compared whole, so a change of wording in the request reader has to be made
    // here as well.
    const std::string speed = "speed is 1, 4, 16 or 0 (as fast as possible)";
    const std::string go_to = "go-to takes a frame number from 0";
    const std::string partner = "a partner number from 1 to " + number(max_partner_number);
    const std::string wanted = "a wanted level from 0 to 5";
    const std::string size =
        "a screen size from 1x1 to " + number(max_screen_pixels) + "x" + number(max_screen_pixels);
    const std::string removed = "a break point to remove is named by its number";
    const std::string text = "a break point's text is one line of at most " +
                             number(max_break_text) + " bytes, without control characters";
    // One past this value is formed below with 1LL, in long long; in plain int the sum would
    // overflow before it was written out as 2147483648.
    const int int_max = std::numeric_limits<int>::max();
    const std::string pixels = number(max_screen_pixels);
    const std::string past_pixels = number(max_screen_pixels + 1);
    // Zero falls on different sides of the bounds: it is taken as a speed, a frame number and a
    // wanted level, but refused as a partner number, a screen side and a break point's number.
    return {
        {key_of_size(max_input_bytes), ""},
        {key_of_size(max_input_bytes + 1), "input too long"},
        {control("speed", "0"), ""},
        {control("speed", "16"), ""},
        {control("speed", "17"), speed},
        {control("speed", "-1"), speed},
        {control("speed", largest_unsigned), speed},
        {control("go-to", "0"), ""},
        {control("go-to", "-1"), go_to},
        {control("go-to", number(int_max)), ""},
        {control("go-to", number(int_max + 1LL)), go_to},
        {control("go-to", largest), go_to},
        {control("go-to", smallest), go_to},
        {control("go-to", largest_unsigned), go_to},
        {control("go-to", past_unsigned), go_to},
        {event("kill-partner", R"("number":1)"), ""},
        {event("kill-partner", R"("number":0)"), partner},
        {event("kill-partner", R"("number":)" + number(max_partner_number)), ""},
        {event("kill-partner", R"("number":)" + number(max_partner_number + 1)), partner},
        {event("kill-partner", R"("number":)" + largest_unsigned), partner},
        {event("give-wanted", R"("number":0)"), ""},
        {event("give-wanted", R"("number":-1)"), wanted},
        {event("give-wanted", R"("number":5)"), ""},
        {event("give-wanted", R"("number":6)"), wanted},
        {event("give-wanted", R"("number":)" + largest), wanted},
        {screen("1", "1"), ""},
        {screen(pixels, pixels), ""},
        {screen("0", "720"), size},
        {screen("1280", "0"), size},
        {screen(past_pixels, "720"), size},
        {screen("1280", past_pixels), size},
        {screen(largest_unsigned, "720"), size},
        {screen("1280", smallest), size},
        {remove_break("1"), ""},
        {remove_break("0"), removed},
        {remove_break(number(1 << 30)), ""},
        {remove_break(number((1 << 30) + 1)), removed},
        {remove_break(largest_unsigned), removed},
        {log_break(max_break_text), ""},
        {log_break(max_break_text + 1), text},
    };
}

// Binary mode keeps the bytes as they are, since seeds are matched byte for byte. A file that
// can't be opened reads as an empty string, which matches no case.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(LiveRequestLimits, EachBoundIsTakenAtItsValueAndRefusedPastItWithItsReason) {
    for (const Case& c : limit_cases()) {
        // The trace is cut to 120 characters because some bodies are as long as the input limit.
        SCOPED_TRACE(c.body.substr(0, 120));
        LiveInput input;
        std::string error;
        EXPECT_EQ(parse_live_input(c.body, input, error), c.refusal.empty());
        // For a body that is taken this also checks that no reason was left behind.
        EXPECT_EQ(error, c.refusal);
    }
}

TEST(LiveRequestLimits, TheFuzzerStartsFromEachEdge) {
    // Seeds are gathered by content, so the files may have any names, and two files with the same
    // bytes count once.
    std::set<std::string> seeds;
    for (const auto& entry :
         fs::directory_iterator(fs::path(VARNEL_SOURCE_DIR) / "fuzz" / "corpus-request")) {
        seeds.insert(read_file(entry.path()));
    }
    for (const Case& c : limit_cases()) {
        // The fuzzer's inputs are at most max_input_bytes (tools/chaos-checks'
        // -max_len): a longer one is the server's to refuse.
        if (c.body.size() <= max_input_bytes) {
            // The match is exact: a seed with a line break added at its end no longer counts as
            // this case.
            EXPECT_EQ(seeds.count(c.body), 1u)
                << "no seed in fuzz/corpus-request holds " << c.body.substr(0, 120);
        }
    }
}
