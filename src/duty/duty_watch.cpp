#include "core/scripts.h"
#include "platform/host.h"

void duty_watch_script() {
    for (;;) {
        scriptWait(0);
    }
}
