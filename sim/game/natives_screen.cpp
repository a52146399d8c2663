// Fades, text commands, rectangles, the spotlight and frontend sounds.
#include "game/native_call.h"
#include "game/text_metrics.h"
#include "game/world.h"

namespace {

// One signed number holds both directions: a fade out of 500 stores -500, a fade in of 500 stores
// 500. The later call replaces the earlier one.
void do_screen_fade_out(World& world, NativeCall& call) { world.fade_level = -call.i(0); }
void do_screen_fade_in(World& world, NativeCall& call) { world.fade_level = call.i(0); }

// The game's fixed canvas, not the display's size.
void get_screen_resolution(World& world, NativeCall& call) {
    *call.int_ptr(0) = world.screen.canvas_width;
    *call.int_ptr(1) = world.screen.canvas_height;
}

// This and the other style setters write to one shared style, which builds up until a text command
// ends and resets it. They may be called in any order, but must come before that end.
void set_text_font(World& world, NativeCall& call) { world.screen.style.font = call.i(0); }
void set_text_scale(World& world, NativeCall& call) {
    world.screen.style.scale = call.f(0);
    world.screen.style.size = call.f(1);
}
void set_text_colour(World& world, NativeCall& call) {
    for (int c = 0; c < 4; ++c) {
        world.screen.style.colour[c] = call.i(c);
    }
}
void set_text_wrap(World& world, NativeCall& call) {
    world.screen.style.wrap_start = call.f(0);
    world.screen.style.wrap_end = call.f(1);
}
void set_text_centre(World& world, NativeCall& call) { world.screen.style.centre = call.b(0); }
void set_text_dropshadow(World& world, NativeCall& call) {
    for (int c = 0; c < 5; ++c) {
        world.screen.style.dropshadow[c] = call.i(c);
    }
}
// An empty function in the game: no text is ever drawn with an edge.
void set_text_edge(World&, NativeCall&) {}

// Starts both a display and a line count, as the two share one label and one component. Clearing
// the component keeps the previous command's text out of a command that adds none.
void begin_text(World& world, NativeCall& call) {
    world.screen.label = call.text(0);
    world.screen.component.clear();
}
// Replaces the component and does not append to it, so after several calls only the last text is
// used.
void add_text_component_string(World& world, NativeCall& call) {
    world.screen.component = call.text(0);
}

// A text command uses the style set up before it; the next command starts afresh.
void end_text_display(World& world, NativeCall& call) {
    Screen& screen = world.screen;
    // The style is copied into the command before the reset below. The draw count is shared with
    // draw_rect, so the sequence numbers give one order across both lists: from a count of 0, a
    // rectangle, a text and a rectangle get 0, 1 and 2.
    screen.current.texts.push_back(TextCommand{screen.component, call.f(0), call.f(1), screen.style,
                                               screen.current.draw_count++});
    screen.style = TextStyle{};
}

// Measures the text begun before it with the style set so far and draws nothing. It resets the
// style just as a display does, so a caller that measures and then draws must set the style and
// the component up again in between if it wants the same look.
void end_text_line_count(World& world, NativeCall& call) {
    Screen& screen = world.screen;
    call.return_int(
        text_line_count(screen.component, screen.style, call.f(0), screen.width, screen.height));
    screen.style = TextStyle{};
}

// Works from the scale and the font passed in, not from the style in the world, so it can be
// called between style setters without disturbing them.
void get_text_scale_height(World&, NativeCall& call) {
    call.return_float(text_line_height(call.f(0), call.i(1)));
}

void draw_rect(World& world, NativeCall& call) {
    RectCommand rect;
    rect.centre_x = call.f(0);
    rect.centre_y = call.f(1);
    rect.width = call.f(2);
    rect.height = call.f(3);
    for (int c = 0; c < 4; ++c) {
        // The colour follows the four floats, so its parts are arguments 4 to 7.
        rect.colour[c] = call.i(4 + c);
    }
    rect.sequence = world.screen.current.draw_count++;
    world.screen.current.rects.push_back(rect);
}

void draw_spot_light(World& world, NativeCall& call) {
    SpotLight light;
    // Position, direction and colour lie one after another in the arguments, three values each.
    // For c = 1 this reads arguments 1, 4 and 7; the five single floats follow from 9.
    for (int c = 0; c < 3; ++c) {
        light.position[c] = call.f(c);
        light.direction[c] = call.f(3 + c);
        light.colour[c] = call.i(6 + c);
    }
    light.distance = call.f(9);
    light.brightness = call.f(10);
    light.roundness = call.f(11);
    light.radius = call.f(12);
    light.falloff = call.f(13);
    // Spotlights take no sequence number and leave the draw count alone, so they have no place in
    // the order of texts and rectangles.
    world.screen.current.spotlights.push_back(light);
}

void play_sound_frontend(World& world, NativeCall& call) {
    // Sounds are gathered in the current frame data in call order. The fourth argument, a flag, is
    // not read.
    world.screen.current.sounds.push_back(SoundPlayed{call.i(0), call.text(1), call.text(2)});
}

// Two hashes lead to begin_text, one for display and one for line counting. What the text is used
// for is settled only by which end native is called.
const NativeInfo natives[] = {
    {0x891B5B39AC6302AF, "do_screen_fade_out", "i", '-', do_screen_fade_out},
    {0xD4E8E24955024033, "do_screen_fade_in", "i", '-', do_screen_fade_in},
    {0x888D57E407E63624, "get_screen_resolution", "pp", '-', get_screen_resolution},
    {0x66E0276CC5F6B9DA, "set_text_font", "i", '-', set_text_font},
    {0x07C837F9A01C34C9, "set_text_scale", "ff", '-', set_text_scale},
    {0xBE6B23FFA53FB442, "set_text_colour", "iiii", '-', set_text_colour},
    {0x63145D9C883A1A70, "set_text_wrap", "ff", '-', set_text_wrap},
    {0xC02F4DBFB51D988B, "set_text_centre", "b", '-', set_text_centre},
    {0x465C84BC39F1C351, "set_text_dropshadow", "iiiii", '-', set_text_dropshadow},
    {0x441603240D202FA6, "set_text_edge", "iiiii", '-', set_text_edge},
    {0x25FBB336DF1804CB, "begin_text_display", "s", '-', begin_text},
    {0x6C188BE134E074AA, "add_text_component_string", "s", '-', add_text_component_string},
    {0xCD015E5BB0D96A57, "end_text_display", "ff", '-', end_text_display},
    {0x521FB041D93DD0E4, "begin_text_line_count", "s", '-', begin_text},
    {0x9040DFB09BE75706, "end_text_line_count", "ff", 'i', end_text_line_count},
    {0xDB88A37483346780, "get_text_scale_height", "fi", 'f', get_text_scale_height},
    {0x3A618A217E5154F0, "draw_rect", "ffffiiii", '-', draw_rect},
    {0xD0F64B265C8C8B33, "draw_spot_light", "ffffffiiifffff", '-', draw_spot_light},
    {0x67C540AA08E4A6F5, "play_sound_frontend", "issb", '-', play_sound_frontend},
};

} // namespace

std::span<const NativeInfo> screen_natives() { return natives; }
