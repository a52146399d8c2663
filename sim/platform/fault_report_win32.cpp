// On Windows the game stays in the tool's process (the Wine check runs
// batch only): nothing is caught.
#include "platform/fault_report.h"

int watchdog_signal() { return 0; }

void fault_handling_install(FaultHandling) {}

void fault_set_flush(std::function<void()>) {}

std::string code_name_at(const void*) { return "??"; }

bool leaks_found_now() { return false; }
