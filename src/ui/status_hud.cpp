/*
 * Runs a script that yields every frame and draws nothing.
 */
#include "core/scripts.h"
#include "platform/host.h"

void status_hud_script() {
    for (;;) {
        scriptWait(0);
    }
}
