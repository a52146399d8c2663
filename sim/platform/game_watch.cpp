/*
 * Marks the start and end of script turns in the current GameWatch, packs and unpacks messages,
 * and words the reports of faults and silent ends. A message is one kind byte, four length bytes
 * and the payload, and its writer and reader must keep to that same layout. The turn marks do
 * nothing where no watch is set.
 */
#include "platform/fault_report.h"
#include "platform/game_process.h"

// Set in a game process by game_process_start; null everywhere else.
GameWatch* current_game_watch = nullptr;

void game_watch_turn_begins(std::uint64_t frame, std::uint32_t game_ms) {
    if (GameWatch* watch = current_game_watch) {
        watch->frame.store(frame, std::memory_order_relaxed);
        watch->game_ms.store(game_ms, std::memory_order_relaxed);
        watch->turns.fetch_add(1, std::memory_order_relaxed);
        // Stored last, with release: a reader that acquires this 1 also sees the frame and time
        // stored above it.
        watch->in_script.store(1, std::memory_order_release);
    }
}

void game_watch_turn_ends() {
    if (GameWatch* watch = current_game_watch) {
        watch->in_script.store(0, std::memory_order_release);
    }
}

void game_message(std::string& bytes, std::uint8_t kind, std::string_view payload) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    bytes += static_cast<char>(kind);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: a length of 258 goes out as 2, 1, 0, 0.
        bytes += static_cast<char>(length >> (8 * i) & 0xFF);
    }
    bytes += payload;
}

bool game_process_next_message(std::string_view& received, std::uint8_t& kind,
                               std::string_view& payload) {
    constexpr std::size_t header = 5;
    if (received.size() < header) {
        return false;
    }
    std::uint32_t length = 0;
    for (int i = 4; i >= 1; --i) {
        length = length << 8 | static_cast<unsigned char>(received[static_cast<std::size_t>(i)]);
    }
    // A message not yet whole leaves received untouched, so the caller can add bytes and ask
    // again.
    if (received.size() - header < length) {
        return false;
    }
    kind = static_cast<std::uint8_t>(received[0]);
    // A view into the same bytes as received, good only while those stay in place.
    payload = received.substr(header, length);
    received.remove_prefix(header + length);
    return true;
}

std::string fault_report_text(const FaultReport& report) {
    std::string text = report.what + "\n" + report.context;
    if (!report.backtrace.empty()) {
        text += "backtrace:\n" + report.backtrace;
    }
    return text;
}

std::string silent_end_text(const GameProcessEnd& end, const std::string& hang_what) {
    std::string what;
    // Tested before the signal, so a hang is told as a hang even when a signal number is set too.
    if (end.hung) {
        what = hang_what + ", and the game process was killed";
    } else if (end.signal != 0) {
        what = "the game process ended by signal " + std::to_string(end.signal) + " (" +
               end.signal_text + ") and sent no report";
    } else {
        what = "the game process ended with status " + std::to_string(end.exit_status) +
               " and sent no report";
    }
    return what + "\nframe " + std::to_string(end.frame) + " (the newest script turn)\n";
}
