/*
 * Turns the command line into a ChaosSettings in one pass over argv, then checks that the seeds of
 * the whole run fit in 64 bits. Numbers go through parse_whole, directly or by way of parse_hours,
 * which reads both halves of a decimal with it, and refused text is quoted back through shown. An
 * option not given leaves its field alone, so settings must hold its defaults on entry. Settings
 * are complete only when the result is -1: a refused value can leave a field partly read.
 */
#include "chaos/options.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace {

// The cast is needed because std::isdigit is undefined for negative values, which a plain char can
// hold for bytes above 0x7F.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Decimal digits only (no sign, no blank, no exponent), at most limit:
// checked before every multiplication, so nothing wraps around.
bool parse_whole(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
    if (text.empty()) {
        return false;
    }
    value = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The digit test comes first, since for other characters the subtraction above can wrap to
        // a huge number. Testing digit against limit keeps limit - digit from wrapping. With limit
        // 10000, "10001" reaches value 1000 and digit 1: (10000 - 1) / 10 is 999, so it is
        // refused, while "10000" compares 1000 with 1000 and passes.
        if (!is_digit(c) || digit > limit || value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}

// "2", "0.5", "12.25": digits with at most six after a point, more than 0
// and at most max_hours. No sign, exponent, nan or inf.
bool parse_hours(const std::string& text, double& hours) {
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    std::uint64_t units = 0;
    std::uint64_t millionths = 0;
    // Refuses ".5" (nothing before the point), "2." (nothing after it) and "1.2.3", whose fraction
    // "2.3" fails as a whole number.
    if (whole.empty() || fraction.size() > 6 || (point != std::string::npos && fraction.empty()) ||
        !parse_whole(whole, static_cast<std::uint64_t>(max_hours), units) ||
        (!fraction.empty() && !parse_whole(fraction, 999999, millionths))) {
        return false;
    }
    // Scales the fraction to six places, so leading zeros count: "05" reads as 5 and four steps
    // make it 50000 millionths, which is 0.05.
    for (std::size_t i = fraction.size(); i < 6; ++i) {
        millionths *= 10;
    }
    hours = static_cast<double>(units) + static_cast<double>(millionths) / 1e6;
    // The whole part alone may equal max_hours, so "1000.5" gets this far and is refused here, as
    // is "0.0".
    return hours > 0.0 && hours <= max_hours;
}

// The text as a message may show it: printable ASCII, the rest as \xNN.
std::string shown(const std::string& text) {
    std::string out;
    // Only the first 40 bytes are taken, before escaping, so an escaped byte counts as one though
    // it prints as four characters.
    for (char c : text.substr(0, 40)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            const char* hex = "0123456789ABCDEF";
            out += {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
        }
    }
    return text.size() > 40 ? out + "..." : out;
}

} // namespace

void print_chaos_help() {
    std::printf("usage: varnel-chaos [--seed N] [--sessions N] [--hours H] [--no-probe] [--quiet]\n"
                "\n"
                "Runs N sessions (seeds N, N+1, ...) of H simulated hours each, injecting faults\n"
                "and checking the plugin every frame; prints one line per session and the totals.\n"
                "\n"
                "Options:\n"
                "  --seed N       the first session's seed: a whole number from 0 to %llu\n"
                "                 (default 1); the last session's seed must not pass it\n"
                "  --sessions N   how many sessions: 1 to %llu (default 1)\n"
                "  --hours H      simulated hours per session: more than 0, at most %.0f, with at\n"
                "                 most six digits after the point (default 1; 1000 hours take\n"
                "                 about an hour)\n"
                "  --no-probe     no probe of the plugin at the end of each session\n"
                "  --quiet        the totals only when something was found\n"
                "  --help         this text\n"
                "\n"
                "Each session plays in a folder of its own under the system's temporary folder\n"
                "(varnel-run-*), removed when it ends. Ctrl+C (SIGINT) or SIGTERM ends the\n"
                "session at its next frame: its folder is removed, what ran so far is printed,\n"
                "and the exit status is 130 (143 for SIGTERM); a second one ends it at once.\n"
                "\n"
                "Exit status:\n"
                "  0    no violation, and every probe passed\n"
                "  1    a violation, or a probe that failed\n"
                "  2    an option refused: unknown, without its value, or out of its range\n"
                "  130  stopped by SIGINT; 143 by SIGTERM\n",
                static_cast<unsigned long long>(std::numeric_limits<std::uint64_t>::max()),
                static_cast<unsigned long long>(max_sessions), max_hours);
}

int read_chaos_options(int argc, char** argv, ChaosSettings& settings, std::string& message) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // The next argument is taken as the value whatever it looks like: "--seed --quiet" is
        // refused for the value "--quiet".
        const bool takes_value =
            option == "--seed" || option == "--sessions" || option == "--hours";
        if (takes_value && i + 1 >= argc) {
            message = option + " needs a value (see --help)";
            return 2;
        }
        const std::string value = takes_value ? argv[++i] : "";
        if (option == "--seed") {
            if (!parse_whole(value, std::numeric_limits<std::uint64_t>::max(), settings.seed)) {
                message = "--seed needs a whole number from 0 to " +
                          std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", got '" +
                          shown(value) + "'";
                return 2;
            }
        } else if (option == "--sessions") {
            // Zero passes parse_whole, so it is refused separately; the subtraction after the loop
            // relies on at least one session.
            if (!parse_whole(value, max_sessions, settings.sessions) || settings.sessions == 0) {
                message = "--sessions needs a whole number from 1 to " +
                          std::to_string(max_sessions) + ", got '" + shown(value) + "'";
                return 2;
            }
        } else if (option == "--hours") {
            if (!parse_hours(value, settings.hours)) {
                message = "--hours needs a number of hours more than 0 and at most " +
                          std::to_string(static_cast<int>(max_hours)) +
                          " (such as 2 or 0.5), got '" + shown(value) + "'";
                return 2;
            }
        } else if (option == "--no-probe") {
            settings.probe = false;
        } else if (option == "--quiet") {
            settings.quiet = true;
        } else if (option == "--help" || option == "-h") {
            // Options before --help have already been checked, so a bad one ends the run first;
            // those after it are not read.
            print_chaos_help();
            return 0;
        } else {
            message = "unknown option '" + shown(option) + "' (see --help)";
            return 2;
        }
    }
    // Written as a subtraction because seed + sessions - 1 could itself wrap. With the largest
    // seed, one session gives 0 > 0 and passes, two give 1 > 0 and are refused.
    if (settings.sessions - 1 > std::numeric_limits<std::uint64_t>::max() - settings.seed) {
        message = "--seed " + std::to_string(settings.seed) + " with --sessions " +
                  std::to_string(settings.sessions) + " would pass the largest seed, " +
                  std::to_string(std::numeric_limits<std::uint64_t>::max());
        return 2;
    }
    return -1;
}
