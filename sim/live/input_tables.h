// The rows the page's inputs are read by, which the page also builds its
// buttons from (page_tables.cpp): the events, the controls and the speeds.
#pragma once

#include "live/request.h"

#include <array>
#include <string>
#include <string_view>

// Events and what they take: nothing, a partner number, a model, a size, a
// wanted level; and what must exist for them to act on.
enum class EventArgument { none, partner, model, size, wanted };
inline constexpr std::array<std::string_view, 5> event_argument_names = {"none", "partner", "model",
                                                                         "size", "wanted"};
// Each as the page shows it: its button's label (and title), in a row of
// the buttons of its group, in the table's order.
struct EventRow {
    std::string_view name;
    EventArgument argument;
    std::string_view needs;
    std::string_view line; // the scenario command
    std::string_view group;
    std::string_view label;
    std::string_view title = "";
};
inline constexpr std::array<EventRow, 17> live_events = {{
    {"kill-player", EventArgument::none, "", "kill player", "Player", "Kill"},
    {"revive-player", EventArgument::none, "", "revive player", "Player", "Revive"},
    {"kill-subject", EventArgument::none, event_needs_subject, "kill subject", "Callout",
     "Kill the driver"},
    {"delete-subject", EventArgument::none, event_needs_subject, "delete subject", "Callout",
     "Remove the driver"},
    {"delete-subject-vehicle", EventArgument::none, event_needs_subject_vehicle,
     "delete subject-vehicle", "Callout", "Remove the vehicle"},
    {"kill-partner", EventArgument::partner, event_needs_partner, "kill partner", "Partner",
     "Kill"},
    {"delete-partner", EventArgument::partner, event_needs_partner, "delete partner", "Partner",
     "Remove"},
    // Locked on or aiming at a ped is what E acts on.
    {"target-subject", EventArgument::none, event_needs_subject, "target locked subject", "Target",
     "Lock on the driver", "locked on: E plays on the driver"},
    {"aim-subject", EventArgument::none, event_needs_subject, "target free-aim subject", "Target",
     "Aim at the driver"},
    {"target-partner", EventArgument::partner, event_needs_partner, "target locked partner",
     "Target", "Lock on the partner"},
    {"aim-partner", EventArgument::partner, event_needs_partner, "target free-aim partner",
     "Target", "Aim at the partner"},
    {"target-none", EventArgument::none, "", "target none", "Target", "Nothing"},
    {"give-wanted", EventArgument::wanted, "", "give-wanted", "Wanted", "Set wanted level"},
    {"clear-wanted", EventArgument::none, "", "give-wanted 0", "Wanted", "Clear"},
    {"model-unavailable", EventArgument::model, "", "model unavailable", "Model",
     "Make unavailable"},
    {"model-available", EventArgument::model, "", "model available", "Model", "Make available"},
    {"screen", EventArgument::size, "", "screen", "Screen", "Change size"},
}};

// The speeds the game plays at (0: as fast as possible), as the page names them.
struct SpeedRow {
    int speed;
    std::string_view label;
};
inline constexpr SpeedRow live_speeds[] = {
    {1, "×1"}, {4, "×4"}, {16, "×16"}, {0, "as fast as possible"}};

// In the order of Control.
struct ControlRow {
    std::string_view name;
    bool needs_game;
};
inline constexpr std::array<ControlRow, 11> live_controls = {{
    {"pause", true},
    {"resume", true},
    {"step", true},
    {"speed", true},
    {"save", false},
    {"clock-wrap", true},
    {"restart", false},
    {"go-to", false},
    {"back", false},
    {"undo", false},
    {"back-to-break", false},
}};
static_assert(live_controls.size() == static_cast<std::size_t>(Control::back_to_break) + 1);

inline const EventRow* find_live_event(const std::string& name) {
    for (const EventRow& row : live_events) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}
