// The one record of state that all five scripts share. The host switches
// scripts only inside scriptWait, so a read followed by a write needs no lock.
#pragma once

#include <cstdint>
#include <string>

struct PluginState {
    bool on_duty = false;
    bool available = false;
    bool callout_active = false;
    bool spotlight_on = false;
    std::uint32_t fake_wanted_until = 0; // tick; 0 = nothing pending
    std::uint32_t notify_until = 0;      // tick; 0 = no notification
    int service_incidents[4] = {};       // 1 fire, 2 paramedics, 3 backup; 0 unused
    int partners[6] = {};
    std::string notify_text;
    int player_group = 0;
};

extern PluginState state;
