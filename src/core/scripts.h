// The five scripts the plugin registers with the script host, in order.
#pragma once

void log_banner_script();
void duty_watch_script();
void status_hud_script();
void keybind_script();
void callout_script();
