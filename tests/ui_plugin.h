// The setup of the screen-interface test plugin, handed to it after loading
// and before its first frame through its exported ui_plugin_setup.
#pragma once

#include <cstdint>

enum class UiActionKind {
    notify,           // show_notification(text, duration_ms)
    toggle_available, // flip `available`
    set_on_duty,      // `on_duty` = duration_ms != 0
};

// Done at the start of the given frame of the run (the first frame is 1),
// before anything is drawn in it.
struct UiAction {
    int frame = 0;
    UiActionKind kind = UiActionKind::notify;
    const char* text = "";
    int duration_ms = 0;
};

constexpr int ui_max_labels = 16;
constexpr int ui_max_actions = 16;

struct UiPluginSetup {
    // A menu run once from the first frame; none when label_count is 0.
    const char* title = "";
    const char* labels[ui_max_labels] = {};
    int label_count = 0;
    bool horizontal = false;
    int start_index = 0;
    bool back_confirms = false;
    // What select does: log "SELECT <index>", look the label up with
    // get_hash_key, wait select_wait_ms, then close or stay open.
    bool select_closes = false;
    std::uint32_t select_wait_ms = 0;

    // Status lines and notifications.
    bool on_duty = false;
    bool available = false;
    UiAction actions[ui_max_actions] = {};
    int action_count = 0;
};

using UiPluginSetupFn = void (*)(const UiPluginSetup*);
