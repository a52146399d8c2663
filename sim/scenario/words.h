// The words of one scenario line: splitting it, and reading numbers,
// durations and keys off it with a clear message when one is not there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Token {
    std::string text;
    bool quoted = false;
};

// What the line should have held; the parser turns it into "path:line: message".
struct LineError {
    std::string message;
};

[[noreturn]] void line_error(const std::string& message);

// Splits a line into words and quoted texts; end is set to where the command
// ends (a comment or the end of the line).
std::vector<Token> split_line(const std::string& line, std::size_t& end);

// The tokens of one line, read from the left. Every take names what it
// expects, so a missing or wrong word is reported as
// "command: expected WHAT, got 'WORD'".
struct Words {
    std::vector<Token> tokens;
    std::size_t next = 0;
    std::string command;

    bool done() const { return next >= tokens.size(); }
    bool peek_word(const char* word) const;
    [[noreturn]] void expected(const std::string& what) const;
    const Token& take(const std::string& what);
    // The next word, if it is this one: true and consumed.
    bool take_choice(const char* word);
    void finish() const;
};

// Input as a message shows it: control bytes and bytes that are not UTF-8
// escaped as \xNN, and cut after max_chars characters ("...", then the
// byte count) so one huge token cannot flood a terminal.
std::string printable(const std::string& text, std::size_t max_chars = 40);

// A path or name as a message shows it: escaped as above, never cut.
std::string shown_path(const std::string& path);

// Decimal or 0x hexadecimal, at most limit.
bool parse_unsigned(const std::string& text, std::uint64_t limit, std::uint64_t& value);

// The longest duration: the clock's signed 32-bit comparisons stay sound.
constexpr std::uint32_t max_duration_ms = 0x7FFFFFFF;
constexpr const char* max_duration_text = "35791m23.647s";
// "500ms", "2s", "1.5s", "1m30s" into whole milliseconds. Each unit at most
// once, largest first: m, then s, then ms ("1m30s500ms"; not "2m2m" or
// "30s1m"). too_long, when given, tells a well-formed duration beyond
// max_duration_ms from a malformed one.
bool parse_duration(const std::string& text, std::uint32_t& ms, bool* too_long = nullptr);
// --watchdog's value: a duration of wall time, or 0 for none.
bool parse_watchdog(const std::string& text, std::uint32_t& ms);
// What --watchdog says when its value is not one.
std::string watchdog_usage(const char* given);

int take_number(Words& words, const char* what, int low, int high);
std::uint32_t take_duration(Words& words);
int take_key(Words& words);
