/*
 * Connects the plugin to the script host: attaching the library registers its five scripts, and
 * the banner script opens the log with its greeting and help line.
 */
#include "core/event_log.h"
#include "core/scripts.h"
#include "platform/host.h"

#include <cstdio>

namespace {
// No real site exists for the help link; keep it in one place.
constexpr const char* help_address = "https://varnel.example.org/help";
constexpr int help_text_size = 128;
} // namespace

void log_banner_script() {
    write_log("#Varnel Log\n");
    char help_text[help_text_size];
    std::snprintf(help_text, sizeof help_text, "#For help please visit %s \n\n", help_address);
    write_log(help_text);
    // The banner's work is done; the script stays alive and yields on each pass so others can run.
    for (;;) {
        scriptWait(0);
    }
}

extern "C" BOOL VARNEL_API DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        scriptRegister(module, log_banner_script);
        scriptRegister(module, duty_watch_script);
        scriptRegister(module, status_hud_script);
        scriptRegister(module, keybind_script);
        scriptRegister(module, callout_script);
    }
    return 1;
}
