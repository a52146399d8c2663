/*
 * Turns a frame's drawing into bytes and back, so that it can pass between processes. Each value
 * is written as a 64-bit number or a text, with no names or tags, and each list is led by its
 * count. The reader therefore depends on taking the fields in exactly the order they were written:
 * a field added, dropped or moved in encode_drawing must be changed the same way in
 * decode_drawing.
 */
#include "scenario/drawing_wire.h"

#include "platform/wire.h"

#include <bit>

namespace {

// Sends the float's bit pattern and not a rounded number, so values compare equal after the trip:
// 1.0f travels as 0x3F800000.
std::uint64_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
float from_bits(std::uint64_t value) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(value));
}

void put_ints(WireWriter& out, const int* values, int count) {
    for (int i = 0; i < count; ++i) {
        // Through the unsigned 32-bit type first, so a negative value is not stretched to 64 bits:
        // -1 travels as 4294967295 and get_ints turns it back into -1.
        out.u64(static_cast<std::uint32_t>(values[i]));
    }
}

// The count is not in the bytes; it must be the one put_ints was given for the same field.
void get_ints(WireReader& in, int* values, int count) {
    for (int i = 0; i < count; ++i) {
        values[i] = static_cast<int>(static_cast<std::uint32_t>(in.u64()));
    }
}

} // namespace

std::string encode_drawing(const FrameDrawing& drawing) {
    WireWriter out;
    out.u64(drawing.frame);
    out.u64(drawing.tick);
    out.u64(static_cast<std::uint32_t>(drawing.width));
    out.u64(static_cast<std::uint32_t>(drawing.height));
    out.u64(drawing.texts.size());
    for (const TextCommand& text : drawing.texts) {
        out.text(text.text);
        out.u64(bits(text.x));
        out.u64(bits(text.y));
        const TextStyle& style = text.style;
        out.u64(static_cast<std::uint32_t>(style.font));
        out.u64(bits(style.scale));
        out.u64(bits(style.size));
        put_ints(out, style.colour, 4);
        out.u64(bits(style.wrap_start));
        out.u64(bits(style.wrap_end));
        out.u64(style.centre ? 1 : 0);
        put_ints(out, style.dropshadow, 5);
        out.u64(static_cast<std::uint32_t>(text.sequence));
    }
    out.u64(drawing.rects.size());
    for (const RectCommand& rect : drawing.rects) {
        // The order centre_x, centre_y, width, height is repeated in the decoder's loop.
        for (const float value : {rect.centre_x, rect.centre_y, rect.width, rect.height}) {
            out.u64(bits(value));
        }
        put_ints(out, rect.colour, 4);
        out.u64(static_cast<std::uint32_t>(rect.sequence));
    }
    return out.bytes;
}

FrameDrawing decode_drawing(std::string_view bytes) {
    WireReader in{bytes};
    FrameDrawing drawing;
    drawing.frame = in.u64();
    drawing.tick = static_cast<std::uint32_t>(in.u64());
    drawing.width = static_cast<int>(in.u64());
    drawing.height = static_cast<int>(in.u64());
    const std::uint64_t texts = in.u64();
    // The count comes from the message, so in.ok() is checked as well: bytes that run out end the
    // loop, however large the count.
    for (std::uint64_t i = 0; i < texts && in.ok(); ++i) {
        TextCommand text;
        text.text = in.text();
        text.x = from_bits(in.u64());
        text.y = from_bits(in.u64());
        TextStyle& style = text.style;
        style.font = static_cast<int>(in.u64());
        style.scale = from_bits(in.u64());
        style.size = from_bits(in.u64());
        get_ints(in, style.colour, 4);
        style.wrap_start = from_bits(in.u64());
        style.wrap_end = from_bits(in.u64());
        style.centre = in.u64() != 0;
        get_ints(in, style.dropshadow, 5);
        text.sequence = static_cast<int>(in.u64());
        drawing.texts.push_back(std::move(text));
    }
    const std::uint64_t rects = in.u64();
    for (std::uint64_t i = 0; i < rects && in.ok(); ++i) {
        RectCommand rect;
        for (float* value : {&rect.centre_x, &rect.centre_y, &rect.width, &rect.height}) {
            *value = from_bits(in.u64());
        }
        get_ints(in, rect.colour, 4);
        rect.sequence = static_cast<int>(in.u64());
        drawing.rects.push_back(rect);
    }
    return drawing;
}
