/*
 * Polls the keyboard against a table of commands, where each row pairs a key with a condition, a
 * log line and an action. The script walks the rows in order, logs a match before acting on it,
 * and pauses after each one. Actions run inside this script, so a long one such as go_on_duty
 * holds up the other keys until it returns.
 */
#include "core/event_log.h"
#include "core/natives.h"
#include "core/plugin_state.h"
#include "core/scripts.h"
#include "duty/go_on_duty.h"
#include "duty/service_requests.h"
#include "platform/host.h"
#include "ui/keys.h"

namespace {

// Keeps a held key from firing its row again on the next frame; a toggle flips about once a second
// instead.
constexpr int command_pause_ms = 1000;

// A command fires when its key is down and then its test holds; the key is
// sampled afresh for every row, after whatever the rows before it did.
struct KeyCommand {
    int key;
    bool (*test)();
    const char* log_text;
    void (*action)();
};

bool off_duty() { return !state.on_duty; }
bool on_duty() { return state.on_duty; }
bool targetting_on_duty() { return is_player_targetting_anything(player_id()) && state.on_duty; }
bool free_aiming_on_duty() { return is_player_free_aiming(player_id()) && state.on_duty; }

void toggle_available() { state.available = !state.available; }
void toggle_spotlight() { state.spotlight_on = !state.spotlight_on; }
// Gives a row that only logs something to call, as the loop calls action without a null check.
void nothing() {}

// Order matters where rows share a key. The test is evaluated when its row is reached, so a row
// sees changes made by earlier ones: F8 still down after the shift has started and the pause has
// passed also toggles available.
constexpr KeyCommand key_commands[] = {
    {vk_f8, off_duty, "KEYBIND: KP0010\n", go_on_duty},
    {vk_f8, on_duty, "KEYBIND: KP0040\n", toggle_available},
    {vk_lshift, on_duty, "KEYBIND: KP0020\n", nothing},
    {vk_e, targetting_on_duty, "KEYBIND: KP0060\n", hands_up_on_locked_on_target},
    {vk_e, free_aiming_on_duty, "KEYBIND: KP0060\n", hands_up_on_free_aim_target},
    {vk_f9, on_duty, "KEYBIND: KP0070\n", toggle_spotlight},
    {vk_f5, on_duty, "KEYBIND: KP0030\n", request_fire_and_rescue},
    {vk_f6, on_duty, "KEYBIND: KP0031\n", request_paramedics},
    {vk_f7, on_duty, "KEYBIND: KP0032\n", request_backup},
};

} // namespace

void keybind_script() {
    for (;;) {
        for (const KeyCommand& command : key_commands) {
            if (key_down(command.key) && command.test()) {
                write_log(command.log_text);
                command.action();
                scriptWait(command_pause_ms);
            }
        }
        // Hands control back once per pass even when no key matched; without it the loop would
        // never let the other scripts run.
        scriptWait(0);
    }
}
