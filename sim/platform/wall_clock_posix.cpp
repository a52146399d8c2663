/*
 * Reads the system clock and writes a moment as UTC text.
 */
#include "platform/wall_clock.h"

#include <ctime>

std::int64_t wall_seconds_now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string utc_text(std::int64_t seconds, const char* format) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[64];
    // strftime gives 0 when the text does not fit, and the result is then empty.
    return std::strftime(text, sizeof text, format, &parts) > 0 ? text : "";
}
