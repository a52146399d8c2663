// What the plugin must be doing, followed from its native calls alone: on
// duty or not, a death reset under way, the duty start running, a callout
// running, the notification and fake wanted level its requests set, and
// the long actions begun in this frame (for the chaos to aim at).
#pragma once

#include "sim.h"

#include <cstdint>

// Long actions begun in a frame, each a moment a player can die in.
struct FrameMoments {
    bool fade_started = false;
    bool outfit_started = false;
    bool service_requested = false;
    bool model_waiting = false;
};

struct PluginState {
    bool duty_on = false;
    bool in_reset = false;
    bool sequence_running = false; // the duty start, from the freeze to the release
    bool duty_ended_in_sequence = false;
    bool callout_running = false;
    int callouts = 0;
    std::uint64_t resets_completed = 0;
    std::uint64_t shifts = 0;
    // The callout script's latest native call.
    std::uint32_t last_callout_call = 0;

    // Scripts 1 (duty watch) and 2 (status lines) have run this frame once
    // any later script calls; what they saw is captured then.
    bool captured = false;
    bool duty_at_hud = false;
    bool reset_at_watch = false;

    // The notification and the fake wanted level, as the requests set them
    // (0: none), and as the duty watch saw them at the start of this frame.
    std::uint32_t notify_until = 0;
    int notify_text = -1;
    std::uint32_t notify_until_at_watch = 0;
    int notify_text_at_watch = -1;
    std::uint32_t fake_until = 0;
    std::uint32_t fake_until_at_watch = 0;
    bool fake_ended_this_frame = false;

    FrameMoments moments;
};

void follow_state(PluginState& state, const TraceEntry& entry);
// What scripts 1 and 2 saw, if no later script has called yet this frame.
void capture_watch_results(PluginState& state);
// The frame is over: what the duty watch will see at the start of the next.
void end_state_frame(PluginState& state);
