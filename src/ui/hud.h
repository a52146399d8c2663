// The status lines shown while on duty, and the timed notification.
#pragma once

// Shows text for duration_ms, replacing any notification still showing. The
// text is copied (its first notify_text_size - 1 characters), so posting
// allocates nothing.
void show_notification(const char* text, int duration_ms);
// Draws the current notification while it lasts; called once per frame.
void draw_notification();
