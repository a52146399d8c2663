// The status lines shown while on duty, and the timed notification.
#pragma once

#include <string>

void draw_banner();
void draw_availability();

// Shows text for duration_ms, replacing any notification still showing.
void show_notification(std::string text, int duration_ms);
// Draws the current notification while it lasts; called once per frame.
void draw_notification();
