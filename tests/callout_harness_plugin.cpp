// The plugin as shipped, except that its first script is a test control in
// place of the log banner: F10 puts the officer on duty and available at once,
// F11 makes the officer unavailable. Neither key is one the plugin reads, and
// nothing here draws a random number, so callout tests know the generator's
// whole sequence from a fresh load.
#include "callout_harness_keys.h"
#include "core/natives.h"
#include "core/plugin_state.h"
#include "core/scripts.h"
#include "platform/host.h"
#include "ui/keys.h"

namespace {

void control_script() {
    for (;;) {
        if (key_down(vk_on_duty_available)) {
            state.on_duty = true;
            state.available = true;
            state.player_group = get_player_group(player_id());
        }
        if (key_down(vk_unavailable)) {
            state.available = false;
        }
        scriptWait(0);
    }
}

} // namespace

extern "C" BOOL VARNEL_API DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        scriptRegister(module, control_script);
        scriptRegister(module, duty_watch_script);
        scriptRegister(module, status_hud_script);
        scriptRegister(module, keybind_script);
        scriptRegister(module, callout_script);
    }
    return 1;
}
