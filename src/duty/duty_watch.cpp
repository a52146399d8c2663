#include "core/scripts.h"
#include "platform/host.h"
#include "ui/hud.h"

void duty_watch_script() {
    for (;;) {
        draw_notification();
        scriptWait(0);
    }
}
