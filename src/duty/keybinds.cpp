#include "core/scripts.h"
#include "platform/host.h"

void keybind_script() {
    for (;;) {
        scriptWait(0);
    }
}
