// The callout generator: once a minute, while the officer is on duty,
// available and idle, an Accept/Decline offer.
#include "callouts/callout_types.h"
#include "callouts/vehicle_callout.h"
#include "core/event_log.h"
#include "core/plugin_state.h"
#include "core/random.h"
#include "core/scripts.h"
#include "platform/host.h"
#include "ui/menu.h"

#include <cstdio>

namespace {

constexpr int idle_poll_ms = 500;
// "Respond to " and the longest display name, with room to spare.
constexpr int offer_title_size = 64;

const char* offer_label(int index) { return offer_choices[index].label; }

// Either answer closes the offer; Accept runs the whole callout first.
bool confirm_offer(int index, void* context) {
    const int type_index = *static_cast<const int*>(context);
    if (offer_choices[index].accepts) {
        state.callout_active = true;
        write_log("CALLOUT: CI0010 -> CI0020 -> USER INPUT:YES\n");
        run_vehicle_callout(type_index);
    } else {
        write_log("CALLOUT: CI0010 -> CI0020 -> USER INPUT:NO\n");
    }
    return true;
}

int minutes_to_ms(int minutes) { return minutes * 60000; }

// Shows the offer for row type_index of callout_types and returns once it is
// answered; on Accept, only after the callout has ended.
void offer_callout(int type_index) {
    char title[offer_title_size];
    std::snprintf(title, sizeof title, "Respond to %s",
                  callout_types[type_index].display_name.c_str());
    const Menu offer{
        .title = title,
        .item_count = offer_choice_count,
        .item_label = offer_label,
        .layout = MenuLayout::horizontal,
        .on_select = confirm_offer,
        .context = &type_index,
        // Back answers too, so the offer can't be dismissed without one.
        .back_confirms = true,
    };
    int choice = 0;
    run_menu(offer, choice);
}

} // namespace

void callout_script() {
    for (;;) {
        // The flags are read once; whatever changes during the minute, the
        // offer still comes.
        if (state.on_duty && state.available && !state.callout_active) {
            scriptWait(static_cast<DWORD>(minutes_to_ms(1)));
            // Which callout comes doesn't depend on this draw, but it moves
            // the sequence every other draw comes from.
            next_random();
            write_log("CALLOUT: CI0010 -> GENERATING\n");
            offer_callout(0);
        }
        scriptWait(idle_poll_ms);
    }
}
