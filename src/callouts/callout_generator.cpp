#include "core/scripts.h"
#include "platform/host.h"

void callout_script() {
    for (;;) {
        scriptWait(500);
    }
}
