/*
 * Judges each frame's drawing by replaying its trace entries. start_drawing_rules must come first,
 * as it maps text indexes to kinds and an unmapped text counts as stray. follow_drawing then takes
 * the entries in order and gathers what was drawn, check_drawing compares that with the plugin's
 * state, and end_drawing_frame hands the result on and clears it. Checking after the clearing
 * would see an empty frame. Duty times, the availability run and the longest frame carry over from
 * frame to frame.
 */
#include "chaos/drawing_rules.h"

#include "chaos/system_texts.h"
#include "chaos/watched_calls.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint32_t callout_minute_ms = 60000;
// Slack on top of the minute in check_generator; the off-duty offer limit does without it.
constexpr std::uint32_t callout_poll_ms = 500;

// Keeps only the latest stray drawing of a frame, so check_off_duty reports one violation however
// many there were.
void stray(DrawingRules& rules, std::string what) {
    rules.stray_drawing = true;
    rules.stray_what = std::move(what);
}

// Decides by script and kind together: the same text may be fine from one script and stray from
// another. A text not in the map is of kind other, which no case allows.
void on_drawn_text(DrawingRules& rules, int script, std::uint32_t text, const PluginState& state,
                   const Trace& trace) {
    const auto found = rules.text_kinds.find(text);
    const TextKind kind = found == rules.text_kinds.end() ? TextKind::other : found->second;
    bool allowed = false;
    switch (script) {
    case script_duty_watch:
        // During a reset even a known notification is stray.
        if (kind == TextKind::notification && !state.in_reset) {
            allowed = true;
            // Counted rather than flagged, because check_timed wants exactly one and must notice a
            // second.
            ++rules.notifications_drawn;
            for (std::size_t n = 0; n < std::size(service_rows); ++n) {
                // Turns the text back into its service row, which check_timed compares with the
                // newest request.
                if (rules.notification_index[n] == text) {
                    rules.notification_drawn = static_cast<int>(n);
                }
            }
        }
        break;
    case script_status_hud:
        allowed = kind == TextKind::banner || kind == TextKind::available ||
                  kind == TextKind::unavailable;
        if (kind == TextKind::banner) {
            rules.drawn.banner = true;
        } else if (kind == TextKind::available) {
            // Shares one field with the unavailable line, so if both are drawn the later one
            // stands.
            rules.availability = 1;
        } else if (kind == TextKind::unavailable) {
            rules.availability = 2;
        }
        break;
    case script_keybind:
        allowed = kind == TextKind::duty_menu;
        if (!rules.drawn.duty_menu_drawn) {
            rules.drawn.duty_menu_title = decode_text(trace, text);
        }
        // Set even when the text is not allowed: the script drew something, and check_off_duty
        // goes by this flag.
        rules.drawn.duty_menu_drawn = true;
        break;
    case script_callout:
        allowed = kind == TextKind::offer;
        rules.drawn.offer_drawn = true;
        break;
    default:
        break;
    }
    if (!allowed) {
        // The decoded text and the script number go into the report, as a text index alone would
        // tell a reader nothing.
        stray(rules,
              "text \"" + decode_text(trace, text) + "\" from script " + std::to_string(script));
    }
}

// The status lines show exactly while on duty, so they stop at the end of
// every death reset.
void check_status_lines(DrawingRules& rules, const PluginState& state, std::uint32_t now,
                        int wanted_level, Violations& violations) {
    const bool on_duty = state.duty_at_hud;
    // Compares both ways, so a line missing on duty and one left over off duty are both caught. A
    // banner without either availability line on duty is also a violation.
    if (rules.drawn.banner != on_duty || (rules.availability != 0) != on_duty) {
        violate(violations,
                on_duty ? "status lines missing on duty" : "status lines drawn off duty",
                on_duty ? "on duty, but the banner or availability line is missing"
                        : "off duty (no shift, or a death reset has ended it)");
    }
    if (on_duty && wanted_level != 0) {
        violate(violations, "wanted level kept on duty",
                "the player's wanted level was not cleared");
    }
    // Goes by the banner really drawn, not by the state. check_off_duty measures a late offer from
    // this tick.
    if (rules.drawn.banner) {
        rules.last_on_duty_tick = now;
        rules.was_on_duty = true;
    }
}

// The notification: from the frame after its request until 3500 ms are up.
// The fake wanted level ends on the first frame after its 20 s.
void check_timed(DrawingRules& rules, const PluginState& state, std::uint32_t now,
                 Violations& violations) {
    char detail[200];
    // A reset suspends the notification check. A notification drawn in one is already caught as
    // stray.
    if (!state.reset_at_watch) {
        const std::uint32_t until = state.notify_until_at_watch;
        // 0 means no notification is pending. With until at 9000 and now at 8000, exactly one must
        // be drawn; none and two both fail.
        const bool showing = until != 0 && later(until, now);
        if (showing && rules.notifications_drawn != 1) {
            std::snprintf(detail, sizeof detail, "%d notifications drawn, 1 expected until %u",
                          rules.notifications_drawn, until);
            // Comes before the text check, which can then rely on notification_drawn being the row
            // of the only one.
            violate(violations, "notification missing", detail);
        } else if (showing && rules.notification_drawn != state.notify_text_at_watch) {
            violate(violations, "wrong notification", "not the text of the newest request");
        } else if (!showing && rules.notifications_drawn != 0) {
            std::snprintf(detail, sizeof detail, "drawn at %u, its time ended at %u", now, until);
            violate(violations, "notification drawn after its time", detail);
        }
    }
    const std::uint32_t fake_until = state.fake_until_at_watch;
    // The level must end in the very frame it falls due. With its time up at 25000 and now at
    // 25016, not ending is "kept"; an end at 24000, or during a reset, is "ended early".
    const bool fake_due = !state.reset_at_watch && fake_until != 0 && later(now, fake_until);
    if (fake_due != state.fake_ended_this_frame) {
        std::snprintf(detail, sizeof detail, "at %u, the level's time ends at %u", now, fake_until);
        violate(violations, fake_due ? "fake wanted level kept" : "fake wanted level ended early",
                detail);
    }
}

// Off duty only the notification and the spotlight are drawn, besides the
// two menus that can outlive a shift: the duty start's, when the player died
// during it, and the offer, when the shift ended during the generator's minute.
void check_off_duty(DrawingRules& rules, const PluginState& state, std::uint32_t now,
                    std::uint32_t frame_bound, Violations& violations) {
    if (rules.drawn.duty_menu_drawn && !state.sequence_running) {
        // The two menu checks exclude each other, so one bad menu gives one violation.
        violate(violations, "duty menu outside the duty start", "a duty menu was drawn");
    } else if (rules.drawn.duty_menu_drawn && !state.duty_at_hud && !state.duty_ended_in_sequence) {
        violate(violations, "duty menu drawn off duty",
                "the shift did not end during this duty start");
    }
    // Looks only at the frame in which an offer appears. An offer that stays up is counted once
    // and judged by its start.
    if (rules.drawn.offer_drawn && !rules.offer_last_frame) {
        ++rules.offers;
        // was_on_duty is needed because last_on_duty_tick starts at 0, which would pass for recent
        // duty early in a session. With a frame_bound of 32 the limit is 60032 ms: last on duty at
        // 100000, an offer at 160032 passes and one at 160033 fails.
        if (!state.duty_at_hud &&
            (!rules.was_on_duty || static_cast<std::uint32_t>(now - rules.last_on_duty_tick) >
                                       callout_minute_ms + frame_bound)) {
            char detail[200];
            std::snprintf(detail, sizeof detail, "offer at %u, last on duty at %u", now,
                          rules.last_on_duty_tick);
            violate(violations, "offer drawn off duty", detail);
        }
    }
    // Runs on duty too, as stray drawings are wrong at any time.
    if (rules.stray_drawing) {
        violate(violations, "drawing the system never makes", rules.stray_what);
    }
}

// The callout generator: while available on duty, an offer (or the callout
// it started) keeps the callout script busy at least once a minute.
void check_generator(DrawingRules& rules, const PluginState& state, std::uint32_t now,
                     std::uint32_t frame_bound, Violations& violations) {
    // Any frame without the banner or the available line ends the run, and the next one starts a
    // fresh minute.
    if (!rules.drawn.banner || rules.availability != 1) {
        rules.available_run = false;
        return;
    }
    if (!rules.available_run) {
        rules.available_run = true;
        rules.available_since = now;
    }
    // Takes the later of the two, so a callout from before this run does not count against it.
    const std::uint32_t since = later(state.last_callout_call, rules.available_since)
                                    ? state.last_callout_call
                                    : rules.available_since;
    // With 16 ms frames frame_bound is 32 and the limit 60564 ms. After a 2500 ms frame it is 2516
    // and the limit 65532, so hitches are not taken for a silent generator.
    const std::uint32_t limit = callout_minute_ms + callout_poll_ms + 2 * frame_bound;
    if (static_cast<std::uint32_t>(now - since) > limit) {
        char detail[200];
        std::snprintf(detail, sizeof detail, "available on duty since %u, no offer by %u", since,
                      now);
        violate(violations, "no offer while available", detail);
        // Restarts the wait; otherwise the same gap would be reported again in every following
        // frame.
        rules.available_since = now;
    }
}

} // namespace

void start_drawing_rules(DrawingRules& rules, Sim& sim) {
    auto kind_of = [&](std::span<const char* const> texts, TextKind kind) {
        for (const char* text : texts) {
            rules.text_kinds[sim.trace_text_index(text)] = kind;
        }
    };
    kind_of(duty_menu_texts(), TextKind::duty_menu);
    kind_of(offer_texts(), TextKind::offer);
    rules.text_kinds[sim.trace_text_index(banner_line_text)] = TextKind::banner;
    rules.text_kinds[sim.trace_text_index(available_text)] = TextKind::available;
    rules.text_kinds[sim.trace_text_index(unavailable_text)] = TextKind::unavailable;
    // Runs last, and each entry overwrites, so an index shared with an earlier list would count as
    // a notification.
    for (std::size_t n = 0; n < std::size(service_rows); ++n) {
        rules.notification_index[n] = sim.trace_text_index(service_rows[n].notification);
        rules.text_kinds[rules.notification_index[n]] = TextKind::notification;
    }
}

void follow_drawing(DrawingRules& rules, const TraceEntry& entry, const PluginState& state,
                    const Trace& trace) {
    const WatchedNatives& w = watched();
    const NativeInfo* native = entry.native;
    const int script = entry.script;
    if (native == w.text_component) {
        // A text arrives in two calls, its content first and the drawing after, so it is
        // remembered by script until end_text. The mask keeps the index within the eight slots;
        // script 9 would share slot 1.
        rules.last_component[script & 7] = static_cast<std::uint32_t>(entry.args[0]);
    } else if (native == w.end_text) {
        on_drawn_text(rules, script, rules.last_component[script & 7], state, trace);
    } else if (native == w.draw_rect) {
        if (script == script_keybind) {
            // A rectangle alone counts as the menu being drawn, even with no text.
            rules.drawn.duty_menu_drawn = true;
        } else if (script == script_callout) {
            rules.drawn.offer_drawn = true;
        } else {
            stray(rules, "a rectangle from script " + std::to_string(script));
        }
    } else if (native == w.spot_light) {
        // Only the duty watch may draw a spotlight, and not during a reset.
        if (script != script_duty_watch || state.in_reset) {
            stray(rules, "a spotlight from script " + std::to_string(script));
        }
    } else if (starts_shift(entry)) {
        // Duty counts from the shift's start, before any banner has been drawn.
        rules.last_on_duty_tick = entry.tick;
        rules.was_on_duty = true;
    }
}

void check_drawing(DrawingRules& rules, const PluginState& state, std::uint32_t now,
                   std::uint32_t frame_ms, int wanted_level, Violations& violations) {
    // Only grows, so one long frame loosens the limits for the rest of the session. It is updated
    // first, so the present frame is covered too.
    rules.longest_frame = std::max(rules.longest_frame, frame_ms);
    const std::uint32_t frame_bound = rules.longest_frame + 16;
    // Goes first because it moves last_on_duty_tick, which check_off_duty reads in the same frame.
    check_status_lines(rules, state, now, wanted_level, violations);
    check_timed(rules, state, now, violations);
    check_off_duty(rules, state, now, frame_bound, violations);
    check_generator(rules, state, now, frame_bound, violations);
}

FrameDrawn end_drawing_frame(DrawingRules& rules) {
    // Derived before availability is cleared on the next line.
    rules.drawn.available = rules.availability == 1;
    rules.availability = 0;
    rules.notification_drawn = -1;
    rules.notifications_drawn = 0;
    rules.stray_drawing = false;
    // Must be read before drawn is replaced below, or each frame of a standing offer would look
    // like a new one.
    rules.offer_last_frame = rules.drawn.offer_drawn;
    FrameDrawn drawn = std::move(rules.drawn);
    rules.drawn = FrameDrawn{};
    return drawn;
}
