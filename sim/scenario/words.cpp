#include "scenario/words.h"

#include "scenario/key_names.h"

#include <cctype>

namespace {

// Durations stay well inside the clock's signed 32-bit comparisons.
constexpr std::uint64_t max_duration_ms = 0x7FFFFFFF;

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string got(const Words& words) {
    return words.done() ? std::string("the end of the line")
                        : "'" + words.tokens[words.next].text + "'";
}

} // namespace

void line_error(const std::string& message) { throw LineError{message}; }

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
                    const char escaped = line[++i];
                    if (escaped != '"' && escaped != '\\') {
                        line_error(
                            std::string(
                                "expected \\\" or \\\\ after a backslash in a text, got \\") +
                            escaped);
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
        value = value * base + digit;
        if (value > limit) {
            return false;
        }
    }
    return true;
}

bool parse_duration(const std::string& text, std::uint32_t& ms) {
    // Summed in thousandths of a millisecond, so "1.5s" and "0.016s" stay exact.
    std::uint64_t total = 0;
    std::size_t i = 0;
    if (text.empty()) {
        return false;
    }
    while (i < text.size()) {
        std::uint64_t whole = 0;
        std::uint64_t fraction = 0;
        std::uint64_t scale = 1;
        std::size_t digits = 0;
        for (; i < text.size() && is_digit(text[i]) && digits < 12; ++i, ++digits) {
            whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
        if (i < text.size() && text[i] == '.') {
            ++i;
            for (; i < text.size() && is_digit(text[i]) && scale < 1000000; ++i, ++digits) {
                fraction = fraction * 10 + static_cast<std::uint64_t>(text[i] - '0');
                scale *= 10;
            }
        }
        if (digits == 0 || (i < text.size() && is_digit(text[i]))) {
            return false;
        }
        std::uint64_t unit = 0;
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
        total += (whole * scale + fraction) * unit * 1000 / scale;
        if (total > max_duration_ms * 1000) {
            return false;
        }
    }
    ms = static_cast<std::uint32_t>((total + 500) / 1000);
    return true;
}

int take_number(Words& words, const char* what, int low, int high) {
    const std::string expected = std::string(what) + " (a whole number from " +
                                 std::to_string(low) + " to " + std::to_string(high) + ")";
    const Token& token = words.take(expected);
    std::uint64_t value = 0;
    if (token.quoted || !parse_unsigned(token.text, static_cast<std::uint64_t>(high), value) ||
        value < static_cast<std::uint64_t>(low)) {
        --words.next;
        words.expected(expected);
    }
    return static_cast<int>(value);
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
    const int code = token.quoted ? -1 : key_code(token.text);
    if (code < 0) {
        --words.next;
        words.expected(expected);
    }
    return code;
}
