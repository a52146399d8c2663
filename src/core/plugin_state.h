// The one record of state that all five scripts share. The host switches
// scripts only inside scriptWait, so a read followed by a write needs no lock.
#pragma once

#include <cstdint>

// Room for a notification's text and its terminator; a longer text is cut.
constexpr int notify_text_size = 128;

struct PluginState {
    bool on_duty = false;
    bool available = false;
    bool callout_active = false;
    bool spotlight_on = false;
    std::uint32_t fake_wanted_until = 0; // tick; 0 = nothing pending
    std::uint32_t notify_until = 0;      // tick; 0 = no notification
    int service_incidents[4] = {};       // 1 fire, 2 paramedics, 3 backup; 0 unused
    int partners[6] = {};
    char notify_text[notify_text_size] = {};
    int player_group = 0;
};

extern PluginState state;
