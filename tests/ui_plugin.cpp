// A stand-in plugin built on the real screen interface (keys, menu lines,
// menus, status lines, notification): runs the menu and the actions a test
// sets up, so tests can drive them with keys and read the frames.
// Its menu reports in KORVAN.log: "SELECT <index>" for each select it sees and
// "CLOSED <index>" when run_menu returns.
#include "ui_plugin.h"
#include "core/event_log.h"
#include "core/natives.h"
#include "core/plugin_state.h"
#include "core/scripts.h"
#include "platform/host.h"
#include "ui/hud.h"
#include "ui/menu.h"

#include <cstdio>
#include <cstring>

namespace {

// Runs a scripted screen session inside the plugin. ui_plugin_setup copies the caller's setup into
// one static struct, which the scripts registered by DllMain then read, so it has to be called
// before the first frame. Each script loops forever and gives up its turn with scriptWait(0); the
// actions script changes the shared state or posts a notification, and the scripts after it draw
// the result.
constexpr int text_size = 512;

struct Setup {
    char title[text_size];
    char labels[ui_max_labels][text_size];
    int label_count;
    bool horizontal;
    int start_index;
    bool back_confirms;
    bool select_closes;
    std::uint32_t select_wait_ms;
    UiAction actions[ui_max_actions];
    char action_texts[ui_max_actions][text_size];
    int action_count;
};

// Filled once by ui_plugin_setup and only read afterwards; static storage starts it zeroed, so
// without a setup there is no menu and no action.
Setup setup;

// Cuts text to 511 characters plus the terminator and turns null into an empty string.
void copy_text(char (&to)[text_size], const char* from) {
    std::snprintf(to, sizeof to, "%s", from != nullptr ? from : "");
}

void log_index(const char* what, int index) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d\n", what, index);
    write_log(line);
}

const char* label(int index) { return setup.labels[index]; }

// The log line and the lookup come before the wait, so both are done even while the menu is still
// held in this callback.
bool on_select(int index, void*) {
    log_index("SELECT", index);
    get_hash_key(label(index));
    if (setup.select_wait_ms > 0) {
        scriptWait(setup.select_wait_ms);
    }
    return setup.select_closes;
}

void actions_script() {
    // One pass per frame, counted from 1, so an action left at the default frame 0 never runs.
    // Actions sharing a frame run in array order.
    for (int frame = 1;; ++frame) {
        for (int i = 0; i < setup.action_count; ++i) {
            const UiAction& action = setup.actions[i];
            if (action.frame != frame) {
                continue;
            }
            switch (action.kind) {
            case UiActionKind::notify:
                // Uses the plugin's own copy, since action.text still points at the caller's
                // memory.
                show_notification(setup.action_texts[i], action.duration_ms);
                break;
            case UiActionKind::toggle_available:
                state.available = !state.available;
                break;
            case UiActionKind::set_on_duty:
                state.on_duty = action.duration_ms != 0;
                break;
            }
        }
        scriptWait(0);
    }
}

void watch_script() {
    for (;;) {
        draw_notification();
        scriptWait(0);
    }
}

void menu_script() {
    if (setup.label_count > 0) {
        const Menu menu{setup.title,
                        setup.label_count,
                        label,
                        setup.horizontal ? MenuLayout::horizontal : MenuLayout::vertical,
                        on_select,
                        nullptr,
                        setup.back_confirms};
        // run_menu works on this variable, and its value on return is what CLOSED reports.
        int index = setup.start_index;
        run_menu(menu, index);
        log_index("CLOSED", index);
    }
    for (;;) {
        scriptWait(0);
    }
}

} // namespace

extern "C" VARNEL_EXPORT void ui_plugin_setup(const UiPluginSetup* given) {
    copy_text(setup.title, given->title);
    // menu_setup passes the full size of its list, so 20 labels arrive as 20 and are cut to 16
    // here, within the arrays on both sides.
    setup.label_count = given->label_count < ui_max_labels ? given->label_count : ui_max_labels;
    for (int i = 0; i < setup.label_count; ++i) {
        copy_text(setup.labels[i], given->labels[i]);
    }
    setup.horizontal = given->horizontal;
    setup.start_index = given->start_index;
    setup.back_confirms = given->back_confirms;
    setup.select_closes = given->select_closes;
    setup.select_wait_ms = given->select_wait_ms;
    setup.action_count =
        given->action_count < ui_max_actions ? given->action_count : ui_max_actions;
    for (int i = 0; i < setup.action_count; ++i) {
        setup.actions[i] = given->actions[i];
        copy_text(setup.action_texts[i], given->actions[i].text);
    }
    state.on_duty = given->on_duty;
    state.available = given->available;
}

// Scripts in the real plugin's order of drawing: notification, status lines, menu.
extern "C" BOOL VARNEL_API DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Registration order gives the indexes 0 to 3 that ui_support.h names; change both
        // together.
        scriptRegister(module, actions_script);
        scriptRegister(module, watch_script);
        scriptRegister(module, status_hud_script);
        scriptRegister(module, menu_script);
    }
    return 1;
}
