/*
 * Turns one frame's screen and log into at most two messages, the drawing first, and advances the
 * sent state as it adds them, so one FrameChangesSent must follow one stream of frames.
 */
#include "compare/frame_changes.h"

#include "compare/capture.h"
#include "platform/game_process.h"
#include "platform/wire.h"
#include "scenario/drawing_wire.h"

void send_frame_changes(FrameChangesSent& sent, const FrameDrawing& drawing, std::string_view log,
                        FrameChangeKinds kinds, std::string& pending) {
    if (!sent.drawn || !same_drawing(sent.last_drawing, drawing)) {
        sent.last_drawing = drawing_as_compared(drawing);
        sent.drawn = true;
        game_message(pending, kinds.drawing, encode_drawing(sent.last_drawing));
    }
    if (log.size() != sent.log_sent) {
        // With 10 bytes sent, a log of 14 sends 4 from offset 10.
        const std::size_t from = log.size() < sent.log_sent ? 0 : sent.log_sent;
        WireWriter out;
        out.u64(from);
        out.text(log.substr(from));
        game_message(pending, kinds.log, out.bytes);
        sent.log_sent = log.size();
    }
}
