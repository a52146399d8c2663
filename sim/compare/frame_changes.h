// What a game process sends its parent of each frame's screen and log: only
// what changed since the frame before, so a still screen costs nothing.
#pragma once

#include "game/screen.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What was sent so far.
struct FrameChangesSent {
    FrameDrawing last_drawing; // as compared (drawing_as_compared)
    bool drawn = false;
    std::size_t log_sent = 0;
};

// The message kinds the two changes go under: each protocol has its own.
struct FrameChangeKinds {
    std::uint8_t drawing = 0; // encode_drawing's bytes
    std::uint8_t log = 0;     // (u64 from, text): the log from an offset on
};

// Adds to `pending` the frame's drawing if it differs from the last sent,
// then what the log grew by. A log that shrank (a test deleted it) is sent
// whole again, from 0.
void send_frame_changes(FrameChangesSent& sent, const FrameDrawing& drawing, std::string_view log,
                        FrameChangeKinds kinds, std::string& pending);
