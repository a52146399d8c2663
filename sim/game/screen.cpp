/*
 * Moves each finished drawing into a bounded history and finds drawings again by frame number.
 */
#include "game/screen.h"

#include <utility>

void screen_next_frame(Screen& screen, std::uint64_t frame, std::uint32_t tick) {
    screen.history.push_back(std::move(screen.current));
    while (screen.history.size() > screen.keep_frames) {
        screen.history.pop_front();
    }
    screen.current = FrameDrawing{};
    screen.current.frame = frame;
    screen.current.tick = tick;
    screen.current.width = screen.width;
    screen.current.height = screen.height;
}

const FrameDrawing* find_frame(const Screen& screen, std::uint64_t frame) {
    if (screen.current.frame == frame) {
        return &screen.current;
    }
    // This range check must precede the unsigned subtraction below: with frames 10 to 20 kept, 12
    // gives index 2, but 9 would wrap to a huge index.
    if (screen.history.empty() || frame < screen.history.front().frame ||
        frame > screen.history.back().frame) {
        return nullptr;
    }
    // Kept frames are numbered consecutively, oldest first.
    const FrameDrawing& found = screen.history[frame - screen.history.front().frame];
    return found.frame == frame ? &found : nullptr;
}
