/*
 * Keeps a PluginState in step with the plugin by reading its native calls one at a time, sorted by
 * the script that made them. Each call updates the live fields, and the first call from the status
 * lines' script or a later one also freezes what the duty watch left behind. At the end of a frame
 * end_state_frame clears the per-frame flags and copies the deadlines for the next frame, so it
 * has to run after every check that reads them.
 */
#include "chaos/plugin_state.h"

#include "chaos/watched_calls.h"

namespace {

constexpr std::uint32_t fake_wanted_ms = 20000;

// A deadline 0 means none, so one that lands on 0 moves to 1.
std::uint32_t deadline(std::uint32_t now, std::uint32_t ms) {
    // The sum may wrap with the 32-bit clock: 0xFFFFFF00 plus 256 ms gives 0, which would read as
    // no deadline and so becomes 1.
    const std::uint32_t until = now + ms;
    return until == 0 ? 1 : until;
}

// The duty watch: the death reset and the fake wanted level's end.
void follow_duty_watch(PluginState& state, const TraceEntry& entry, bool result) {
    if (entry.native == watched().is_entity_dead) {
        // A reset lasts from the first "dead" answer to the next "not dead" one. Repeated equal
        // answers change nothing, so one death counts once however many frames it takes, and duty
        // ends only when the player is alive again.
        if (result && !state.in_reset) {
            state.in_reset = true;
        } else if (!result && state.in_reset) {
            state.in_reset = false;
            state.duty_on = false;
            ++state.resets_completed;
            if (state.sequence_running) {
                state.duty_ended_in_sequence = true;
            }
        }
    } else if (entry.native == watched().fake_wanted) {
        state.fake_ended_this_frame = true;
        state.fake_until = 0;
    }
}

// The keybind script: the duty start and the service requests.
void follow_keybind(PluginState& state, const TraceEntry& entry) {
    const WatchedNatives& w = watched();
    const NativeInfo* native = entry.native;
    if (native == w.freeze) {
        if (starts_shift(entry)) {
            ++state.shifts;
            state.duty_on = true;
            state.sequence_running = true;
            state.duty_ended_in_sequence = false;
        } else {
            // Any freeze call from this script that doesn't start a shift is taken as the release
            // that ends the duty start.
            state.sequence_running = false;
        }
    } else if (native == w.fade_out || native == w.fade_in) {
        state.moments.fade_started = true;
    } else if (native == w.default_outfit) {
        state.moments.outfit_started = true;
    } else if (native == w.create_incident || native == w.create_incident_with_entity) {
        state.moments.service_requested = true;
        const int service = decode_int(entry.args[0]);
        state.notify_until = deadline(entry.tick, static_cast<std::uint32_t>(notification_ms));
        state.notify_text = service_slot(service) - 1;
        // Backup comes with a fake wanted level.
        if (service == service_backup) {
            // Both deadlines count from the call's own tick: a backup request at tick 5000 sets
            // this one to 25000. A later request replaces the earlier deadline.
            state.fake_until = deadline(entry.tick, fake_wanted_ms);
        }
    }
}

void follow_callout(PluginState& state, const TraceEntry& entry) {
    // Set for every call of this script, not just those that start or end a callout, so it tells
    // how long the script has been quiet.
    state.last_callout_call = entry.tick;
    if (starts_callout(entry)) {
        ++state.callouts;
        state.callout_running = true;
    } else if (entry.native == watched().a18afb39 && decode_int(entry.args[0]) == 0) {
        state.callout_running = false;
    }
}

} // namespace

void follow_state(PluginState& state, const TraceEntry& entry) {
    const bool result = decode_int(entry.result[0]) != 0;
    // Must stay ahead of the switch: the call being followed may itself change duty_on, and the
    // snapshot has to show the state before it.
    if (entry.script >= script_status_hud && !state.captured) {
        capture_watch_results(state);
    }
    if (entry.native == watched().has_model_loaded && !result) {
        state.moments.model_waiting = true;
    }
    switch (entry.script) {
    case script_duty_watch:
        follow_duty_watch(state, entry, result);
        break;
    case script_keybind:
        follow_keybind(state, entry);
        break;
    case script_callout:
        follow_callout(state, entry);
        break;
    default:
        break;
    }
}

void capture_watch_results(PluginState& state) {
    state.captured = true;
    state.duty_at_hud = state.duty_on;
    state.reset_at_watch = state.in_reset;
}

void end_state_frame(PluginState& state) {
    state.captured = false;
    state.fake_ended_this_frame = false;
    state.moments = FrameMoments{};
    state.notify_until_at_watch = state.notify_until;
    state.notify_text_at_watch = state.notify_text;
    state.fake_until_at_watch = state.fake_until;
}
