// What a player would read off one drawn frame: the menu on screen and its
// highlighted row, the two status lines and the notification.
#pragma once

#include "game/screen.h"

#include <string>

struct MenuSeen {
    bool shown = false;
    std::string title;
    std::string highlighted;
    int rows = 0;
};

struct HudSeen {
    bool status = false; // the availability line, top centre
    std::string status_text;
    bool banner = false; // bottom centre
    std::string banner_text;
    bool notification = false; // just above the banner
    std::string notification_text;
};

MenuSeen menu_seen(const FrameDrawing& frame);
HudSeen hud_seen(const FrameDrawing& frame);
