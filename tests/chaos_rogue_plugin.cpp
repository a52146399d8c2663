// A stand-in plugin that misbehaves on request, so the chaos checks can be
// seen to catch each kind of fault. A held key picks the misbehaviour:
//   A: the status lines drawn off duty
//   B: a ped used after the plugin released it
//   C: a script that never waits again
//   D: a text in KORVAN.log that the system never writes
//   F: a notification with no request behind it
#include "core/natives.h"
#include "platform/host.h"
#include "varnel_version.h"

#include <cstdio>

namespace {

bool held(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

void draw_text(const char* text, float y) {
    begin_text_display("STRING");
    add_text_component_string(text);
    end_text_display(0.5f, y);
}

void idle_script() {
    for (;;) {
        scriptWait(0);
    }
}

void watch_script() {
    for (;;) {
        if (held('F')) {
            draw_text("Backup requested", 0.9f);
        }
        scriptWait(0);
    }
}

void status_script() {
    for (;;) {
        if (held('A')) {
            draw_text(version_banner, 0.95f);
        }
        scriptWait(0);
    }
}

void command_script() {
    for (;;) {
        if (held('B')) {
            const int ped =
                create_ped(26, get_hash_key("s_m_y_cop_01"), 0.0f, 0.0f, 0.0f, 0.0f, true, true);
            int handed_back = ped;
            set_ped_as_no_longer_needed(&handed_back);
            give_delayed_weapon_to_ped(ped, get_hash_key("WEAPON_PISTOL"), 1, false);
            scriptWait(1000);
        }
        if (held('C')) {
            for (;;) {
                player_id();
            }
        }
        if (held('D')) {
            if (std::FILE* log = std::fopen("KORVAN.log", "ab")) {
                std::fputs("KEYBIND: KP9999\r\n", log);
                std::fclose(log);
            }
            scriptWait(1000);
        }
        scriptWait(0);
    }
}

} // namespace

extern "C" BOOL VARNEL_API DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        scriptRegister(module, idle_script);
        scriptRegister(module, watch_script);
        scriptRegister(module, status_script);
        scriptRegister(module, command_script);
        scriptRegister(module, idle_script);
    }
    return 1;
}
