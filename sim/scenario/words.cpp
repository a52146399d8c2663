/*
 * Cuts a scenario line into words and reads numbers, durations and keys from them, with messages
 * that quote bad input in printable form. Words walks the tokens by its next index: the take
 * functions consume one token, and when it does not fit they step back and throw a LineError that
 * quotes it. The parse functions underneath report by return value instead, so they also serve
 * text that is not part of a line, such as the watchdog option.
 */
#include "scenario/words.h"

#include "scenario/key_names.h"

#include <cctype>
#include <cstdint>

namespace {

// The cast matters: bytes from 0x80 up may be negative as char, which isdigit and isspace do not
// accept.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string got(const Words& words) {
    return words.done() ? std::string("the end of the line")
                        : "'" + printable(words.tokens[words.next].text) + "'";
}

// The length of the UTF-8 sequence at text[i] that a terminal shows as
// characters: 0 for a stray byte, an overlong or surrogate form, a C1
// control (U+0080 to U+009F, which some terminals obey), or a direction
// override or isolate (U+202A to U+202E, U+2066 to U+2069), which would
// make a name read otherwise than it is.
std::size_t utf8_length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so neither
    // counts as a lead byte. This is also why the overlong test below leaves out two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0u) != 0x80u) {
            return 0;
        }
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (byte(k) & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool direction = (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    const bool bad = overlong || code < 0xA0 || (code >= 0xD800 && code <= 0xDFFF) ||
                     code > 0x10FFFF || direction;
    return bad ? 0 : length;
}

} // namespace

// Does not return, and callers rely on it: take would otherwise index past the last token, and
// take_duration would end without a value.
void line_error(const std::string& message) { throw LineError{message}; }

// Counts characters, not bytes, and an escape such as \x1B counts as one. With max_chars 3, "abc"
// is shown whole and "abcd" becomes "abc... (4 bytes)".
std::string printable(const std::string& text, std::size_t max_chars) {
    std::string shown;
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (chars == max_chars) {
            return shown + "... (" + std::to_string(text.size()) + " bytes)";
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += text[i++];
        } else if (const std::size_t length = c >= 0x80 ? utf8_length(text, i) : 0) {
            shown.append(text, i, length);
            i += length;
        } else {
            const char* hex = "0123456789ABCDEF";
            shown += {'\\', 'x', hex[c >> 4], hex[c & 15]};
            // Moves on by one byte only, so whatever follows a broken sequence is read afresh and
            // stays legible where it can.
            ++i;
        }
        ++chars;
    }
    return shown;
}

std::string shown_path(const std::string& path) { return printable(path, std::string::npos); }

// Sets end to where the comment starts, or to the line's length. A # ends a bare word too, so
// wait#x gives the word wait, but inside quotes it is ordinary text.
std::vector<Token> split_line(const std::string& line, std::size_t& end) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    end = line.size();
    while (i < line.size()) {
        const char c = line[i];
        if (is_space(c)) {
            ++i;
        } else if (c == '#') {
            end = i;
            break;
        } else if (c == '"') {
            // The flag keeps quoted text apart from bare words: "" is a token with empty text, and
            // a quoted keyword does not match in peek_word.
            Token token{{}, true};
            const std::size_t opened = i++;
            for (;;) {
                if (i >= line.size()) {
                    line_error("expected a closing \" for the text that starts at column " +
                               std::to_string(opened + 1));
                }
                if (line[i] == '"') {
                    ++i;
                    break;
                }
                if (line[i] == '\\' && i + 1 < line.size()) {
                    // Steps past the backslash, so the escaped character is appended below and an
                    // escaped quote is not taken for the closing one.
                    const char escaped = line[++i];
                    if (escaped != '"' && escaped != '\\') {
                        line_error(
                            std::string(
                                "expected \\\" or \\\\ after a backslash in a text, got \\") +
                            printable(std::string(1, escaped)));
                    }
                }
                token.text += line[i++];
            }
            tokens.push_back(std::move(token));
        } else {
            Token token;
            while (i < line.size() && !is_space(line[i]) && line[i] != '#') {
                token.text += line[i++];
            }
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

bool Words::peek_word(const char* word) const {
    return !done() && !tokens[next].quoted && tokens[next].text == word;
}

void Words::expected(const std::string& what) const {
    line_error(command + ": expected " + what + ", got " + got(*this));
}

const Token& Words::take(const std::string& what) {
    if (done()) {
        expected(what);
    }
    return tokens[next++];
}

bool Words::take_choice(const char* word) {
    if (peek_word(word)) {
        ++next;
        return true;
    }
    return false;
}

void Words::finish() const {
    if (!done()) {
        line_error(command + ": expected nothing more on the line, got " + got(*this));
    }
}

// Reads decimal, or hexadecimal after 0x, up to limit inclusive. With a limit of 255, "255" passes
// as 25 is not above (255 - 5) / 10 = 25, while "256" fails as 25 is above (255 - 6) / 10 = 24. On
// false, value may hold a partial number.
bool parse_unsigned(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
    std::size_t i = 0;
    std::uint64_t base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    if (i >= text.size()) {
        return false;
    }
    value = 0;
    for (; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        std::uint64_t digit = 0;
        if (is_digit(c)) {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        } else {
            return false;
        }
        // Checked before it is multiplied: past the limit is refused, never wrapped.
        if (digit > limit || value > (limit - digit) / base) {
            return false;
        }
        value = value * base + digit;
    }
    return true;
}

// A bare 0 has no unit and parse_duration would refuse it, so it is taken here first.
bool parse_watchdog(const std::string& text, std::uint32_t& ms) {
    if (text == "0") {
        ms = 0;
        return true;
    }
    return parse_duration(text, ms);
}

std::string watchdog_usage(const char* given) {
    return std::string("--watchdog needs a duration of wall time such as 5s (0: none; at most ") +
           max_duration_text + ")" +
           (given != nullptr ? ", got '" + printable(given) + "'" : std::string());
}

// Adds up parts such as 1m30s. Writes ms only on success, and sets too_long only for a well-formed
// time past the maximum.
bool parse_duration(const std::string& text, std::uint32_t& ms, bool* too_long) {
    // Summed in thousandths of a millisecond, so "1.5s" and "0.016s" stay exact.
    std::uint64_t total = 0;
    std::size_t i = 0;
    // Units seen so far may not come again: each next one is smaller.
    std::uint64_t smallest_unit = UINT64_MAX;
    if (too_long != nullptr) {
        *too_long = false;
    }
    if (text.empty()) {
        return false;
    }
    bool over = false;
    while (i < text.size()) {
        std::uint64_t whole = 0;
        std::uint64_t fraction = 0;
        std::uint64_t scale = 1;
        std::size_t digits = 0;
        // Any number of digits; beyond the longest duration's, only counted.
        for (; i < text.size() && is_digit(text[i]); ++i, ++digits) {
            if (whole <= max_duration_ms) {
                whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
            }
        }
        if (i < text.size() && text[i] == '.') {
            ++i;
            // Takes at most six decimals; a seventh is left unread and makes the test below refuse
            // the text.
            for (; i < text.size() && is_digit(text[i]) && scale < 1000000; ++i, ++digits) {
                fraction = fraction * 10 + static_cast<std::uint64_t>(text[i] - '0');
                scale *= 10;
            }
        }
        if (digits == 0 || (i < text.size() && is_digit(text[i]))) {
            return false;
        }
        std::uint64_t unit = 0;
        // Tried before the single letters, or the m of "ms" would be read as minutes.
        if (text.compare(i, 2, "ms") == 0) {
            unit = 1;
            i += 2;
        } else if (i < text.size() && text[i] == 's') {
            unit = 1000;
            i += 1;
        } else if (i < text.size() && text[i] == 'm') {
            unit = 60000;
            i += 1;
        } else {
            return false;
        }
        // In "1m30s" the units go from 60000 down to 1000; "30s1m" and "1s2s" are both refused.
        if (unit >= smallest_unit) {
            return false;
        }
        smallest_unit = unit;
        // Compared before it is multiplied, so a huge count of minutes can
        // never wrap around into a short time.
        if (whole > max_duration_ms / unit) {
            over = true;
        } else {
            // For "1.5s" whole is 1, fraction 5 and scale 10: 15 * 1000 * 1000 / 10 = 1500000
            // thousandths, which is 1500 ms.
            total += (whole * scale + fraction) * unit * 1000 / scale;
        }
        // Kept going to tell a malformed tail from a long but well-formed time.
        if (total > std::uint64_t{max_duration_ms} * 1000) {
            // Held just past the limit, so that further units cannot build up to an overflow.
            over = true;
            total = std::uint64_t{max_duration_ms} * 1000 + 1;
        }
    }
    if (over) {
        if (too_long != nullptr) {
            *too_long = true;
        }
        return false;
    }
    // Rounds to the nearest millisecond: "0.0005s" is 500 thousandths and gives 1, "0.4ms" is 400
    // and gives 0.
    ms = static_cast<std::uint32_t>((total + 500) / 1000);
    return true;
}

// Low must not be negative: it is compared as an unsigned value, where a negative one would turn
// huge and refuse every number.
int take_number(Words& words, const char* what, int low, int high) {
    const std::string expected = std::string(what) + " (a whole number from " +
                                 std::to_string(low) + " to " + std::to_string(high) + ")";
    const Token& token = words.take(expected);
    std::uint64_t value = 0;
    if (token.quoted || !parse_unsigned(token.text, static_cast<std::uint64_t>(high), value) ||
        value < static_cast<std::uint64_t>(low)) {
        // Steps back so that the error quotes the refused word, not the one after it;
        // take_duration and take_key do the same.
        --words.next;
        words.expected(expected);
    }
    return static_cast<int>(value);
}

std::uint32_t take_duration(Words& words) {
    const std::string expected = std::string("a duration such as 500ms, 2s, 1.5s or 1m30s (each "
                                             "unit once, largest first; at most ") +
                                 max_duration_text + ")";
    const Token& token = words.take(expected);
    std::uint32_t ms = 0;
    bool too_long = false;
    if (!token.quoted && parse_duration(token.text, ms, &too_long)) {
        return ms;
    }
    --words.next;
    if (too_long) {
        line_error(words.command + ": " + printable(token.text) +
                   " is longer than the longest duration, " + max_duration_text);
    }
    words.expected(expected);
}

int take_key(Words& words) {
    const std::string expected = std::string("a key: ") + key_name_list();
    const Token& token = words.take(expected);
    // A quoted name gets the code of an unknown key, so both end in the same error.
    const int code = token.quoted ? -1 : key_code(token.text);
    if (code < 0) {
        --words.next;
        words.expected(expected);
    }
    return code;
}
